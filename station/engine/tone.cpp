/*
 * Keeps one sine period in a ToneTable and writes it out either as a plain repeated tone or as an
 * element with soft edges. MakeTone skips the work for an unchanged pitch and volume, and
 * RebuildToneIfFlagged calls it only when a status flag asks. CopyTone rebuilds first, while
 * ShapeTone uses the table as it stands.
 */
#include "station/engine/tone.h"

#include "common/rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace cw {

void MakeTone(ToneTable& table, std::uint16_t pitch, std::uint16_t volume) {
    if (pitch == 0)
        throw std::invalid_argument("MakeTone: a pitch of 0 Hz has no period");
    if (table.BuiltPitch == pitch && table.BuiltVolume == volume)
        return;
    std::fill(table.ToneBuffer.begin(), table.ToneBuffer.end(), std::int16_t{0});
    // e.g. 700 Hz: 11025 / 700 = 15.75, so a 16-sample period.
    table.TonePeriod = static_cast<std::uint16_t>(Round(static_cast<long double>(SAMPLE_RATE) / pitch));
    // Volume 100 gives gain 0.95, a peak near 31129.
    const double gain = volume * 0.0095;
    const long double amplitude = 32767.0L * gain;
    const long double step = 2.0L * std::numbers::pi_v<long double> / table.TonePeriod;
    for (int i = 0; i < table.TonePeriod; ++i) {
        table.ToneBuffer[i] = static_cast<std::int16_t>(Round(std::sin(i * step) * amplitude));
    }
    table.BuiltPitch = pitch;
    table.BuiltVolume = volume;
}

bool RebuildToneIfFlagged(ToneTable& table, ToneRebuild rebuild) {
    if (!rebuild.RebuildTone && !rebuild.RebuildTone2)
        return false;
    MakeTone(table, rebuild.pitch, rebuild.volume);
    // The flags are references, so this clears the caller's own flags.
    rebuild.RebuildTone = false;
    rebuild.RebuildTone2 = false;
    return true;
}

void CopyTone(std::span<std::int16_t> destination, ToneTable& source, std::uint16_t count,
              ToneRebuild rebuild) {
    if (count > destination.size())
        throw std::out_of_range("CopyTone: destination too small");
    RebuildToneIfFlagged(source, rebuild);
    std::size_t k = 0;
    for (std::size_t j = 0; j < count; ++j) {
        destination[j] = source.ToneBuffer[k];
        // k wraps at TonePeriod, so count may span many periods.
        if (++k >= source.TonePeriod)
            k = 0;
    }
}

void ShapeTone(std::span<std::int16_t> destination, const ToneTable& source, int& position, int& count) {
    count = std::clamp(count, MIN_ELEMENT_SAMPLES, MAX_ELEMENT_SAMPLES);
    if (position < 0 || static_cast<std::size_t>(position) + count > destination.size()) {
        throw std::out_of_range("ShapeTone: element does not fit in the destination");
    }
    const auto& tone = source.ToneBuffer;
    std::size_t k = 0;
    auto next = [&](std::int16_t sample) {
        destination[position++] = sample;
        if (++k >= source.TonePeriod)
            k = 0;
    };
    auto scaled = [&](double gain) {
        return static_cast<std::int16_t>(Round(static_cast<long double>(tone[k]) * gain));
    };

    int i = 0;
    double gain = 0.0;
    // i runs 0 to 100 inclusive: 101 samples, the last at a gain near 1.00.
    for (; i <= 100; ++i) {
        next(scaled(gain));
        gain += 0.01;
    }
    // With count 200, count - 100 is 100, which i has already passed, so no plain samples are
    // written and the falling edge runs from i = 101 to 199: 99 samples.
    for (; i < count - 100; ++i)
        next(tone[k]);
    gain = 1.0;
    for (; i < count; ++i) {
        next(scaled(gain));
        gain -= 0.01;
    }
}

} // namespace cw
