// The sidetone: one sine period in a tone table, copied or shaped into sample buffers of 16-bit
// mono PCM at 11025 samples per second.
// Plain C++, no Qt. Called on the window thread (the station keeps one ToneTable); the functions
// keep no state of their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace cw {

inline constexpr int SAMPLE_RATE = 11025;         // samples per second of every buffer
inline constexpr int TONE_BUFFER_SAMPLES = 32768; // size of the tone table
inline constexpr int MIN_ELEMENT_SAMPLES = 200;   // shortest shaped element (18.1 ms)
inline constexpr int MAX_ELEMENT_SAMPLES = 11025; // longest shaped element (one second)

// One period of the tone. Only the first TonePeriod samples are used; a reader walks them with
// an index that returns to 0 at TonePeriod, so the pitch heard is 11025 / TonePeriod Hz.
// MakeTone fills it and notes the pitch and volume it holds; a table filled any other way keeps
// BuiltPitch at 0.
struct ToneTable {
    std::vector<std::int16_t> ToneBuffer = std::vector<std::int16_t>(TONE_BUFFER_SAMPLES, 0);
    std::uint16_t TonePeriod = 0;
    std::uint16_t BuiltPitch = 0; // 0: not built yet
    std::uint16_t BuiltVolume = 0;
};

// What CopyTone needs to rebuild the table first: the status panel's two flags, which say the
// table may no longer hold the transmit tone at the current volume (CopyTone clears both after
// a rebuild), and the panel's current transmit pitch (Hz) and volume (0 to 100). Built at the
// call, e.g. {Status->RebuildTone, Status->RebuildTone2, pitch, volume}.
struct ToneRebuild {
    bool& RebuildTone;
    bool& RebuildTone2;
    std::uint16_t pitch;
    std::uint16_t volume;
};

// Fills the table with one sine period for pitch (Hz) at volume (0 to 100):
// TonePeriod = Round(11025 / pitch), sample i = Round(sin(2 pi i / TonePeriod) * 32767 * g)
// with g = volume * 0.0095; every other sample of the table becomes 0. A table that holds that
// tone already is left as it is: the keying loop asks for the transmit tone on nearly every pass.
// Throws std::invalid_argument for pitch 0 (a period cannot be formed).
void MakeTone(ToneTable& table, std::uint16_t pitch, std::uint16_t volume);

// When either rebuild flag is set: MakeTone(table, rebuild.pitch, rebuild.volume), then both
// flags cleared. Returns whether the table was rebuilt.
bool RebuildToneIfFlagged(ToneTable& table, ToneRebuild rebuild);

// Copies count samples of the repeated period into destination, after RebuildToneIfFlagged.
// Throws std::out_of_range when destination holds fewer than count samples (nothing is written).
void CopyTone(std::span<std::int16_t> destination, ToneTable& source, std::uint16_t count,
              ToneRebuild rebuild);

// Writes one keyed element with soft edges into destination from position on. count is clamped
// to MIN_ELEMENT_SAMPLES..MAX_ELEMENT_SAMPLES and the clamped value written back; exactly count
// samples are written and position advances by count: 101 rising samples (gain 0.00 to 1.00 by
// repeated addition of 0.01), the unchanged tone, then falling samples (gain 1.00 down by 0.01).
// Uses the table as it stands (no rebuild). Throws std::out_of_range when the clamped element
// does not fit in destination from position (nothing is written).
void ShapeTone(std::span<std::int16_t> destination, const ToneTable& source, int& position, int& count);

} // namespace cw
