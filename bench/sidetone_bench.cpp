// Sidetone benchmark of the station.
//
// 1. Latency: the real pad window keys the real SDL wave device through the keyboard key many
//    times. For each key-down it measures the time from the keying-loop pass that sees the key
//    go down to the first sample of that tone in the device's output: the moment the SDL audio
//    callback hands its buffer to the audio device plus the sample's place in that buffer. The callback is observed by wrapping SDL_OpenAudioDevice in this program
//    (the station's own code is unchanged): the wrapper installs a callback that runs the
//    station's callback, then looks for the tone in what it produced. A first sample is timed by
//    the hand-off of its buffer, not by its place in the device's stream, so the figure does not
//    depend on the driver's pace; the samples pulled per second against 11025 and, on
//    scripts/pulse_bench.sh's private PulseAudio server, its underruns say whether the output
//    kept pace with real time (bench/sound_pace.h).
// 2. Idle CPU: the keying loop runs its passes for a while with no key and no playback; the CPU
//    time (getrusage) is divided by the wall time.
//
// Usage: sidetone_bench [--keydowns N] [--idle-seconds S]
// Audio goes to SDL's default driver; SDL_AUDIODRIVER=dummy (or disk) runs it without a sound
// card, and scripts/pulse_bench.sh on a private PulseAudio server. DALVO_AUDIO_FRAMES sets the
// device buffer, as for the station.
#include "bench/bench_station.h"
#include "bench/audio_tap.h"
#include "bench/bench_timing.h"
#include "bench/sound_pace.h"
#include "common/cwconst.h"
#include "common/morselib.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/key_state.h"
#include "platform/sdl_wave_out.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <SDL.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;

// --- Observing the audio callback -------------------------------------------------------------

std::atomic<SteadyNs> g_keyDownSeen{0};   // the pass that saw the key go down; 0 = none pending
std::atomic<SteadyNs> g_firstSample{0};   // the tone's first sample in the output; 0 = not yet

void ObserveSamples(const std::int16_t* samples, int count) {
    const SteadyNs handed = NowNs();
    if (g_keyDownSeen.load() == 0 || g_firstSample.load() != 0) return;
    const double rate = audio_tap::ObtainedRate() > 0 ? audio_tap::ObtainedRate() : cw::kWaveSampleRate;
    for (int i = 0; i < count; ++i) {
        if (samples[i] != 0) {
            g_firstSample.store(handed + static_cast<SteadyNs>(1e9 * i / rate));
            return;
        }
    }
}

// The keyboard key as the bench presses it; notes when a pass first sees it down.
class BenchKey final : public cw::KeyState {
public:
    bool isDown() const override {
        if (down && !seen) {
            seen = true;
            g_keyDownSeen.store(NowNs());
        }
        return down;
    }
    void press() {
        g_firstSample.store(0);
        seen = false;
        down = true;
    }
    void release() {
        down = false;
        g_keyDownSeen.store(0);
    }

private:
    bool down = false;
    mutable bool seen = false;
};

struct Options {
    int keyDowns = 300;
    double idleSeconds = 10.0;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keydowns") == 0) o.keyDowns = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--idle-seconds") == 0) o.idleSeconds = std::max(0.5, std::atof(argv[i + 1]));
    }
    return o;
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    audio_tap::SetObserver(ObserveSamples);
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;

    cw::SteadyClock clock;
    cw::SdlWaveOutDevice wave(clock);
    BenchKey key;
    BenchStation station(clock, wave, folder.path(), &key);
    if (!station.Start())
        return 1;
    cw::Tcwpad& pad = station.pad;
    pad.activateWindow();
    QApplication::setActiveWindow(&pad);
    pad.MorsePad->setFocus();
    QApplication::processEvents();
    pad.InputStarted = true;
    pad.StatData.BreakIn = true;
    pad.Loop.Start();

    // --- Latency ---
    std::vector<double> latenciesMs;
    int missed = 0;
    PassesFor(pad, 200);
    sound_pace::Meter pace;
    pace.start();
    for (int i = 0; i < options.keyDowns; ++i) {
        key.press();
        const SteadyNs pressed = NowNs();
        while (g_firstSample.load() == 0 && NowNs() - pressed < 500'000'000) pad.Loop.Pass();
        PassesFor(pad, std::max(0.0, 60.0 - static_cast<double>(NowNs() - pressed) / 1e6));
        const SteadyNs seen = g_keyDownSeen.load();
        const SteadyNs first = g_firstSample.load();
        if (seen != 0 && first != 0) {
            latenciesMs.push_back(static_cast<double>(first - seen) / 1e6);
        } else {
            ++missed;
        }
        key.release();
        PassesFor(pad, 60 + (i % 7));  // a silent gap of varying length
    }
    const sound_pace::Pace pulled = pace.stop();

    // --- Idle CPU ---
    PassesFor(pad, 300);
    const double processBefore = CpuSeconds(RUSAGE_SELF);
    const double threadBefore = CpuSeconds(RUSAGE_THREAD);
    const SteadyNs wallBefore = NowNs();
    PassesFor(pad, options.idleSeconds * 1000);
    const double wall = static_cast<double>(NowNs() - wallBefore) / 1e9;
    const double processCpu = CpuSeconds(RUSAGE_SELF) - processBefore;
    const double threadCpu = CpuSeconds(RUSAGE_THREAD) - threadBefore;

    // Asked while the device is still open: the audio system ends with it.
    const char* currentDriver = SDL_GetCurrentAudioDriver();
    const std::string driver = currentDriver ? currentDriver : "(none)";
    pad.StatData.Closing = true;
    pad.Loop.Finish();
    QApplication::processEvents();

    std::printf("Sidetone latency: key-down seen by a keying-loop pass -> first tone sample in the device's "
                "output (its buffer handed over plus its place in it)\n");
    std::printf("  audio driver         %s\n", driver.c_str());
    std::printf("  device buffer        %d frames at %d Hz = %.1f ms (requested %d)\n", audio_tap::ObtainedFrames(),
                audio_tap::ObtainedRate(), audio_tap::ObtainedRate() ? 1000.0 * audio_tap::ObtainedFrames() / audio_tap::ObtainedRate() : 0.0,
                cw::audioDeviceFrames());
    sound_pace::Print(pulled);
    if (latenciesMs.empty()) {
        std::printf("  no key-down reached the device (%d missed)\n", missed);
        return 1;
    }
    std::printf("  key-downs            %zu measured, %d missed\n", latenciesMs.size(), missed);
    std::printf("  median               %.2f ms\n", Percentile(latenciesMs, 0.5));
    std::printf("  99th percentile      %.2f ms\n", Percentile(latenciesMs, 0.99));
    std::printf("  max                  %.2f ms\n", *std::max_element(latenciesMs.begin(), latenciesMs.end()));
    std::printf("Idle keying loop over %.1f s (poll interval %u ms):\n", wall, pad.PollInterval);
    std::printf("  loop thread CPU      %.2f %% of one core\n", 100.0 * threadCpu / wall);
    std::printf("  whole process CPU    %.2f %% of one core (with the audio thread)\n", 100.0 * processCpu / wall);
    return 0;
}
