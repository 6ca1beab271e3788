// Iambic element timing benchmark of the station.
//
// The real pad window runs its keying loop on the real clock with the mouse on the lamp as
// paddles and "Iambic" chosen, sounding through the real SDL wave device. For a held dit paddle
// and for a squeeze (both paddles) at 12, 25 and 40 words per minute it compares each element's
// start, taken as the moment its shaped buffer is handed to the wave device, with its plan: the
// earliest start the keyer planned for it (the previous element's planned end plus one element
// space). The first element of each run starts when the paddle is pressed and has no plan.
//
// The starts are write times, on the steady clock, so they do not depend on the driver's pace; the
// samples the device pulled per second against 11025 and, on scripts/pulse_bench.sh's private
// PulseAudio server, its underruns say whether the output kept pace (bench/sound_pace.h). The
// device is observed through bench/audio_tap.h.
//
// Usage: iambic_bench [--elements N]
// Audio goes to SDL's default driver; SDL_AUDIODRIVER=dummy (or disk) runs it without a sound
// card, and scripts/pulse_bench.sh on a private PulseAudio server.
#include "bench/bench_station.h"
#include "bench/bench_timing.h"
#include "bench/sound_pace.h"
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/rounding.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/sdl_wave_out.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/SettingsForm.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <SDL.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;
using bench::TimedWaveOut;

// The error of an element start against its plan, in ms: the write's moment against the planned
// millisecond (the clock's milliseconds are the steady clock's, cut to 32 bits).
double StartError(SteadyNs written, std::int32_t planMs) {
    const SteadyNs wholeMs = written / 1'000'000;
    const auto late = static_cast<std::int32_t>(static_cast<std::uint32_t>(wholeMs) - static_cast<std::uint32_t>(planMs));
    return late + static_cast<double>(written % 1'000'000) / 1e6;
}

// Holds the paddles until `elements` elements have started; returns the errors of all but the
// first. Then releases them and lets the character end.
std::vector<double> Run(cw::Tcwpad& pad, TimedWaveOut& wave, bool squeeze, int elements) {
    std::vector<double> errors;
    pad.MouseLeft = true;
    pad.MouseRight = squeeze;
    int started = 0;
    while (started < elements) {
        const std::int32_t plan = pad.StatData.b_off;
        const std::int32_t before = pad.StatData.k_on;
        const SteadyNs writesBefore = wave.lastWrite;
        pad.Loop.Pass();
        if (pad.StatData.k_on != before && wave.lastWrite != writesBefore) {
            if (started > 0)
                errors.push_back(StartError(wave.lastWrite, plan));
            ++started;
        }
    }
    pad.MouseLeft = false;
    pad.MouseRight = false;
    const SteadyNs end = NowNs() + 1'500'000'000;
    while (NowNs() < end)
        pad.Loop.Pass();
    return errors;
}

} // namespace

int main(int argc, char** argv) {
    int elements = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--elements") == 0)
            elements = std::max(2, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;

    cw::SteadyClock clock;
    TimedWaveOut wave(clock);
    BenchStation station(clock, wave, folder.path());
    if (!station.Start())
        return 1;
    cw::Tcwpad& pad = station.pad;
    const bool& failed = station.failed;
    cw::TSettingsForm& settings = *pad.SettingsForm;
    settings.rbMouse->setChecked(true);
    settings.rbIambic->setChecked(true);
    settings.cbDitMemory->setChecked(false);
    pad.InputStarted = true;
    pad.StatData.BreakIn = true;
    pad.Loop.Start();

    std::printf("Iambic element starts against their plan (the write of each element's buffer to the wave "
                "device); target: median <= 1 ms, p99 <= 2 ms\n");
    std::printf("  %-5s %-8s %6s %6s %8s %8s %8s\n", "wpm", "paddles", "dit", "dah", "median", "p99", "max");
    bool met = true;
    sound_pace::Meter pace;
    pace.start();
    for (int wpm : {12, 25, 40}) {
        const int dit = static_cast<int>(cw::Round(1200.0L / wpm));
        settings.tbDit->setValue(dit);
        settings.tbDah->setValue(3 * dit);
        for (bool squeeze : {false, true}) {
            const std::vector<double> errors = Run(pad, wave, squeeze, elements);
            if (failed || errors.empty()) {
                std::fprintf(stderr, "the keyer stopped\n");
                return 1;
            }
            const double median = Percentile(errors, 0.5);
            const double p99 = Percentile(errors, 0.99);
            met = met && median <= 1.0 && p99 <= 2.0;
            std::printf("  %-5d %-8s %4d ms %4d ms %5.2f ms %5.2f ms %5.2f ms\n", wpm, squeeze ? "squeeze" : "dit",
                        dit, 3 * dit, median, p99, *std::max_element(errors.begin(), errors.end()));
        }
    }
    const sound_pace::Pace pulled = pace.stop();
    std::printf("  audio driver         %s; targets %s\n",
                SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "(none)", met ? "met" : "NOT met");
    sound_pace::Print(pulled);

    pad.StatData.Closing = true;
    pad.Loop.Finish();
    QApplication::processEvents();
    return 0;
}
