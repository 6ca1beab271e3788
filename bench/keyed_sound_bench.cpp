// Keyed-sound benchmark: keys a known pattern of marks and spaces on the real pad's keyboard key,
// through its keying loop, and looks at the sound that comes out.
//
// Where the station plays through a PulseAudio server or PipeWire, the sound is recorded from the
// server's monitor of its default sink (run it against a private server with a null sink:
// scripts/pulse_bench.sh, scripts/pipewire_bench.sh). On any other driver it is what the
// station's audio callback handed to the device, timed by the hand-off (on SDL's dummy and disk
// drivers that is all there is).
//
// Per run it reports: marks that had a drop-out (silence of more than a millisecond inside the
// tone), the samples the device pulled per second against 11025, tone and space length against
// the key (from the keying-loop pass that saw the key go down to the one that saw it go up), and
// key-to-sound latency (the pass that saw the key go down to the tone's first sample in the
// recording). The first mark after the start is shown on its own.
//
// Usage: keyed_sound_bench [--marks N] [--method reset|loop]
// The method is how a key-up ends the tone: a reset of the device (the station's default) or the
// end of the looped tone's pass (the settings' "Looping Method").
// DALVO_AUDIO_FRAMES sets the device buffer, as for the station; SDL_AUDIODRIVER the driver.
#include "bench/audio_tap.h"
#include "bench/bench_station.h"
#include "bench/bench_timing.h"
#include "bench/sound_pace.h"
#include "bench/sound_recording.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/sdl_wave_out.h"
#include "station/cwpad.h"

#include <SDL.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;

// The key as the benchmark holds it; notes when a keying-loop pass first sees each change.
class PatternKey final : public cw::KeyState {
  public:
    bool isDown() const override {
        if (down_ != seenDown_) {
            seenDown_ = down_;
            (down_ ? downSeen : upSeen).push_back(NowNs());
        }
        return down_;
    }
    void set(bool down) { down_ = down; }

    mutable std::vector<SteadyNs> downSeen;
    mutable std::vector<SteadyNs> upSeen;

  private:
    bool down_ = false;
    mutable bool seenDown_ = false;
};

// Mark and space lengths in ms, cycled: dits, dahs and a held 300 ms dah, spaces between
// elements, letters and words.
constexpr int kMarksMs[] = {60, 180, 300, 90, 120, 60, 300};
constexpr int kSpacesMs[] = {60, 180, 90, 250, 60, 120};

} // namespace

int main(int argc, char** argv) {
    int marks = 100;
    bool loopMethod = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--marks") == 0)
            marks = std::max(2, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--method") == 0)
            loopMethod = std::strcmp(argv[i + 1], "loop") == 0;
    }
    audio_tap::SetObserver(sound_recording::ObserveCallback);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;

    cw::SteadyClock clock;
    cw::SdlWaveOutDevice wave(clock);
    PatternKey key;
    BenchStation station(clock, wave, folder.path(), &key);
    if (!station.Start())
        return 1;
    cw::Tcwpad& pad = station.pad;
    const char* currentDriver = SDL_GetCurrentAudioDriver();
    const std::string driver = currentDriver ? currentDriver : "(none)";
    // PipeWire's PulseAudio service records its sinks' monitors too (scripts/pipewire_bench.sh).
    sound_recording::Recorder recorder(driver == "pulseaudio" || driver == "pipewire");
    if (!recorder.start())
        return 1;

    pad.AudioMethod = loopMethod ? cw::LOOP_AUDIO : cw::RESET_AUDIO;
    pad.InputStarted = true;
    pad.StatData.BreakIn = true;
    pad.Loop.Start();
    PassesFor(pad, 300);
    sound_pace::Meter pace;
    pace.start();
    for (int i = 0; i < marks; ++i) {
        key.set(true);
        PassesFor(pad, kMarksMs[i % std::size(kMarksMs)]);
        key.set(false);
        PassesFor(pad, kSpacesMs[i % std::size(kSpacesMs)]);
    }
    PassesFor(pad, 400);
    const sound_pace::Pace pulled = pace.stop();
    const sound_recording::Sound sound = recorder.stop(pulled.pulledPerSecond);
    pad.StatData.Closing = true;
    pad.Loop.Finish();
    QApplication::processEvents();

    const auto bursts = sound_recording::Bursts(sound);
    std::printf("Keyed sound: %d marks keyed on the pad's key, as heard %s\n", marks,
                recorder.fromServer() ? "on the sound server's monitor" : "in the device's output");
    std::printf("  audio driver         %s, device buffer %d frames (%.1f ms), key-up by %s\n", driver.c_str(),
                audio_tap::ObtainedFrames(), 1000.0 * audio_tap::ObtainedFrames() / cw::kWaveSampleRate,
                loopMethod ? "the loop's pass" : "reset");
    sound_pace::Print(pulled);
    if (recorder.fromServer()) {
        int losses = 0;
        SteadyNs lostNs = 0;
        for (const auto& loss : sound.recordingLosses) {
            losses += loss.lengthNs >= 1'000'000 ? 1 : 0;
            lostNs += loss.lengthNs;
        }
        // Left out of the drop-outs: the server dropped them from its monitor, not from the sink.
        std::printf("  recording losses     %d, %.1f ms in all\n", losses, static_cast<double>(lostNs) / 1e6);
    }
    if (key.downSeen.size() != static_cast<std::size_t>(marks) || key.upSeen.size() != key.downSeen.size()) {
        std::printf("  the keying loop saw %zu key-downs and %zu key-ups\n", key.downSeen.size(), key.upSeen.size());
        return 1;
    }

    // Each mark is the first burst of sound that starts after its key-down, with the bursts that
    // follow it before the next key-down: a silence of 30 ms or more inside a tone splits it, and
    // the pieces are one mark with a drop-out.
    bench::Deviations toneError, spaceError, latency;
    int withDropOuts = 0, unheard = 0;
    double longestGapMs = 0;
    std::size_t next = 0;
    std::vector<std::optional<sound_recording::Burst>> heard(marks);
    for (int i = 0; i < marks; ++i) {
        while (next < bursts.size() && bursts[next].startNs < key.downSeen[i])
            ++next;
        const SteadyNs nextDown = i + 1 < marks ? key.downSeen[i + 1] : key.upSeen[i] + 400'000'000;
        if (next == bursts.size() || bursts[next].startNs >= nextDown) {
            ++unheard;
            continue;
        }
        sound_recording::Burst b = bursts[next];
        for (++next; next < bursts.size() && bursts[next].startNs < nextDown; ++next) {
            const auto& piece = bursts[next];
            b.longestGapNs = std::max({b.longestGapNs, piece.longestGapNs, piece.startNs - b.endNs});
            b.endNs = piece.endNs;
        }
        heard[i] = b;
        const double keyedMs = static_cast<double>(key.upSeen[i] - key.downSeen[i]) / 1e6;
        toneError.signedMs.push_back(static_cast<double>(b.endNs - b.startNs) / 1e6 - keyedMs);
        latency.signedMs.push_back(static_cast<double>(b.startNs - key.downSeen[i]) / 1e6);
        if (b.longestGapNs > 0) {
            ++withDropOuts;
            longestGapMs = std::max(longestGapMs, static_cast<double>(b.longestGapNs) / 1e6);
        }
    }
    for (int i = 0; i + 1 < marks; ++i) {
        if (heard[i] && heard[i + 1]) {
            const double keyedMs = static_cast<double>(key.downSeen[i + 1] - key.upSeen[i]) / 1e6;
            spaceError.signedMs.push_back(static_cast<double>(heard[i + 1]->startNs - heard[i]->endNs) / 1e6 - keyedMs);
        }
    }
    if (latency.signedMs.empty()) {
        std::printf("  no mark was heard\n");
        return 1;
    }
    std::printf("  marks heard          %d of %d\n", marks - unheard, marks);
    std::printf("  marks with drop-outs %d (longest gap %.1f ms)\n", withDropOuts, longestGapMs);
    std::printf("  tone length error    mean %+.2f ms, 90th percentile |%.2f|, max |%.2f| ms (the key's own length as the loop saw it)\n",
                toneError.Mean(), toneError.PercentileAbs(0.9), toneError.MaxAbs());
    std::printf("  space length error   mean %+.2f ms, 90th percentile |%.2f|, max |%.2f| ms\n", spaceError.Mean(),
                spaceError.PercentileAbs(0.9), spaceError.MaxAbs());
    std::printf("  key-to-sound         median %.1f ms, 90th percentile %.1f ms, max %.1f ms\n",
                Percentile(latency.signedMs, 0.5), Percentile(latency.signedMs, 0.9),
                *std::max_element(latency.signedMs.begin(), latency.signedMs.end()));
    if (heard[0]) {
        std::printf("  first mark           tone error %+.2f ms, key-to-sound %.1f ms\n", toneError.signedMs.front(),
                    latency.signedMs.front());
    }
    // The held 300 ms dahs of the pattern on their own.
    bench::Deviations held;
    for (int i = 0, k = 0; i < marks; ++i) {
        if (!heard[i])
            continue;
        if (kMarksMs[i % std::size(kMarksMs)] == 300)
            held.signedMs.push_back(toneError.signedMs[k]);
        ++k;
    }
    std::printf("  held 300 ms dahs     %zu, tone error mean %+.2f ms, max |%.2f| ms\n", held.signedMs.size(),
                held.Mean(), held.MaxAbs());
    return 0;
}
