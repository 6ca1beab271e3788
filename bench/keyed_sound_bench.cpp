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
// the key's own (the key reports each press and release with its moment, as the pad's key does),
// and key-to-sound latency (the key's press to the tone's first sample in the recording). The first mark after the start is shown on its own.
//
// With --stops N the whole process is stopped instead (SIGSTOP, from a child process, as job
// control or a debugger stops it; the audio thread stands still too) N times for each of 0.1,
// 0.3, 0.4 and 0.8 s, with 80 ms presses made while it stands still: read in one batch when it
// runs again, each with the moment it was made. The station promises each such press its whole
// mark, at most kMostEndAheadNs behind its key, or no tone at all: per stop it reports how late
// each press was read, whether it was heard, its tone's length against the mark and its delay.
//
// Usage: keyed_sound_bench [--marks N] [--method reset|loop] [--held-loop | --stops N]
// The method is how a key-up ends the tone: a reset of the device (the station's default) or the
// end of the looped tone's pass (the settings' "Looping Method"). With --held-loop no pass runs
// for 50 ms around some edges, as when a handler or a busy machine holds the keying loop up, in
// turn: none; the key-up (from 25 ms before it, after a silence of 600 ms, which gives back any
// delay the tone had taken); the key-down (from 20 ms before it); a whole 30 ms mark (from 10 ms
// before it). Each kind is reported on its own.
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

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;

// The key as the benchmark holds it: reports each change with its moment, as the pad's key does.
class PatternKey final : public cw::KeyState {
  public:
    bool isDown() const override { return down_; }
    std::vector<cw::KeyEdge> takeEdges() override { return std::exchange(edges_, {}); }
    void set(bool down) { setAt(down, NowNs()); } // the station's clock is the same steady clock
    // A change made at `at`, reported now.
    void setAt(bool down, SteadyNs at) {
        down_ = down;
        edges_.push_back({down, at});
        (down ? downAt : upAt).push_back(at);
    }

    std::vector<SteadyNs> downAt; // the key's own edges
    std::vector<SteadyNs> upAt;

  private:
    bool down_ = false;
    std::vector<cw::KeyEdge> edges_;
};

// Mark and space lengths in ms, cycled: dits, dahs and a held 300 ms dah, spaces between
// elements, letters and words.
constexpr int kMarksMs[] = {60, 180, 300, 90, 120, 60, 300};
constexpr int kSpacesMs[] = {60, 180, 90, 250, 60, 120};

// Where the keying loop is held up around a mark (--held-loop), in turn.
enum class Hold { None, KeyUp, KeyDown, WholeMark };
constexpr const char* kHoldNames[] = {"not held", "key-up held", "key-down held", "whole mark held"};
constexpr int kSpaceBeforeHeldKeyUpMs = 600;
constexpr SteadyNs kMs = 1'000'000;
constexpr int kHeldMarkMs = 30;

struct Step {
    SteadyNs at;
    bool down;
};

// Keys the steps at their moments, running passes between them except inside the holds.
void KeyPattern(cw::Tcwpad& pad, PatternKey& key, const std::vector<Step>& steps,
                const std::vector<std::pair<SteadyNs, SteadyNs>>& holds) {
    const auto sleepUntil = [](SteadyNs t) {
        const SteadyNs left = t - NowNs();
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    };
    std::size_t next = 0, hold = 0;
    while (next < steps.size()) {
        if (hold < holds.size() && NowNs() >= holds[hold].first) {
            while (next < steps.size() && steps[next].at <= holds[hold].second) {
                sleepUntil(steps[next].at);
                key.set(steps[next].down);
                ++next;
            }
            sleepUntil(holds[hold].second);
            ++hold;
        } else if (steps[next].at <= NowNs()) {
            key.set(steps[next].down);
            ++next;
        } else {
            pad.Loop.Pass();
        }
    }
}

// The moment a stop of this process began and ended, on the steady clock.
struct Stop {
    SteadyNs fromNs = 0, untilNs = 0;
};

// Stops this whole process for `forNs`, from a child process that writes when the stop began and
// ended into `report`, then exits. The child does nothing but sleep, read the clock, signal and
// write: nothing else may run in it after fork.
pid_t StopThisProcess(SteadyNs forNs, int report) {
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        const timespec stopped{static_cast<time_t>(forNs / 1'000'000'000), static_cast<long>(forNs % 1'000'000'000)};
        const auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t); // the steady clock's
            return static_cast<SteadyNs>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
        };
        Stop stop;
        kill(self, SIGSTOP);
        stop.fromNs = now();
        nanosleep(&stopped, nullptr);
        stop.untilNs = now();
        kill(self, SIGCONT);
        const ssize_t written = write(report, &stop, sizeof stop);
        _exit(written == sizeof stop ? 0 : 1);
    }
    return child;
}

// The stops of --stops: how long the process stands still, and where its 80 ms presses begin.
struct StopKind {
    int stopMs;
    std::vector<int> pressesAtMs;
};
const std::vector<StopKind> kStops = {{100, {10}}, {300, {20, 140}}, {400, {20, 140, 260}}, {800, {500}}};
constexpr SteadyNs kStopPressNs = 80 * kMs;

struct StoppedPress {
    int stopMs;
    int stop;                      // presses of one stop share it
    SteadyNs downNs, upNs, readNs; // readNs: when the station could read its key-down
};

// Stops the process once for each stop of each round, and makes that stop's presses inside it:
// they reach the key when the process runs again, each with the moment it was made, as a window
// system's events do. Runs passes between the stops; returns the presses in order.
std::vector<StoppedPress> KeyThroughStops(cw::Tcwpad& pad, PatternKey& key, int rounds) {
    std::vector<StoppedPress> presses;
    int stopIndex = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const StopKind& kind : kStops) {
            PassesFor(pad, 1500); // the character ends; any delay of the tone is given back
            int report[2];
            if (pipe(report) != 0)
                return presses;
            const pid_t stopper = StopThisProcess(kind.stopMs * kMs, report[1]);
            close(report[1]);
            Stop stop;
            const bool stopped = read(report[0], &stop, sizeof stop) == sizeof stop;
            close(report[0]);
            waitpid(stopper, nullptr, 0);
            if (!stopped)
                return presses;
            // The presses move by a few ms from round to round, against the callbacks' phase, but
            // stay inside the stop.
            const SteadyNs room = stop.untilNs - (stop.fromNs + kind.pressesAtMs.back() * kMs + kStopPressNs);
            const SteadyNs shift = std::clamp<SteadyNs>((round * 7 % 30) * kMs, 0, room);
            const SteadyNs readNs = NowNs();
            for (const int at : kind.pressesAtMs) {
                const SteadyNs down = stop.fromNs + at * kMs + shift;
                key.setAt(true, down);
                key.setAt(false, down + kStopPressNs);
                presses.push_back({kind.stopMs, stopIndex, down, down + kStopPressNs, readNs});
            }
            PassesFor(pad, 500);
            ++stopIndex;
        }
    }
    return presses;
}

// Sets the tones heard against the presses made through the stops and prints them. A press that
// sounds keeps its delay for the presses after it in its character, and a later press is read
// less late: the tones of a stop are those of its last presses, in order.
void ReportStops(const std::vector<StoppedPress>& presses, const std::vector<sound_recording::Burst>& bursts) {
    std::printf("  stops: each 80 ms press made while the process stood still: read late by, and its tone\n");
    int longer = 0, shorter = 0, heard = 0, lateHeard = 0, extra = 0;
    SteadyNs mostDelay = 0;
    for (std::size_t first = 0; first < presses.size();) {
        std::size_t end = first;
        while (end < presses.size() && presses[end].stop == presses[first].stop)
            ++end;
        const std::size_t count = end - first;
        std::vector<sound_recording::Burst> tones;
        const SteadyNs until = presses[end - 1].upNs + cw::kMostEndAheadNs + 400 * kMs;
        for (const auto& b : bursts) {
            if (b.startNs >= presses[first].downNs && b.startNs < until)
                tones.push_back(b);
        }
        std::printf("    stop %3d ms:", presses[first].stopMs);
        if (tones.size() > count) {
            std::printf(" %zu tones for %zu presses!", tones.size(), count);
            ++extra;
        }
        const std::size_t silent = count - std::min(tones.size(), count);
        for (std::size_t i = first; i < end; ++i) {
            const double lateMs = static_cast<double>(presses[i].readNs - presses[i].downNs) / 1e6;
            if (i - first < silent) {
                std::printf("  [read %.0f ms late: none]", lateMs);
                continue;
            }
            const auto& b = tones[tones.size() - (end - i)];
            const double errorMs =
                static_cast<double>((b.endNs - b.startNs) - (presses[i].upNs - presses[i].downNs)) / 1e6;
            const SteadyNs delay = b.startNs - presses[i].downNs;
            std::printf("  [read %.0f ms late: %+.1f ms long, %.0f ms behind]", lateMs, errorMs,
                        static_cast<double>(delay) / 1e6);
            ++heard;
            longer += errorMs > 2.0 ? 1 : 0;
            shorter += errorMs < -2.0 ? 1 : 0;
            lateHeard += lateMs > static_cast<double>(cw::kMostEndAheadNs) / 1e6 ? 1 : 0;
            mostDelay = std::max(mostDelay, delay);
        }
        std::printf("\n");
        first = end;
    }
    std::printf("  stops in all         %zu presses, %d heard; tones over 2 ms short %d, over 2 ms long %d; stops with "
                "more tones than presses %d; heard though read over %.0f ms late %d; most key-to-sound %.1f ms "
                "(target: 0 short, 0 long, 0 more, 0 late)\n",
                presses.size(), heard, shorter, longer, extra, static_cast<double>(cw::kMostEndAheadNs) / 1e6,
                lateHeard, static_cast<double>(mostDelay) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    int marks = 100;
    bool loopMethod = false;
    bool heldLoop = false;
    int stopRounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--held-loop") == 0)
            heldLoop = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--stops") == 0)
            stopRounds = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--marks") == 0)
            marks = std::max(2, std::atoi(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--method") == 0)
            loopMethod = std::strcmp(argv[++i], "loop") == 0;
    }
    const auto holdOf = [heldLoop](int i) { return heldLoop ? static_cast<Hold>(i % 4) : Hold::None; };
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
    // Lets the last tone sound, stops the recording and closes the station.
    const auto hear = [&] {
        PassesFor(pad, 400);
        const sound_pace::Pace pulled = pace.stop();
        sound_recording::Sound sound = recorder.stop(pulled.pulledPerSecond);
        pad.StatData.Closing = true;
        pad.Loop.Finish();
        QApplication::processEvents();
        return std::pair{pulled, std::move(sound)};
    };
    const auto printDevice = [&] {
        std::printf("  audio driver         %s, device buffer %d frames (%.1f ms), key-up by %s\n", driver.c_str(),
                    audio_tap::ObtainedFrames(), 1000.0 * audio_tap::ObtainedFrames() / cw::kWaveSampleRate,
                    loopMethod ? "the loop's pass" : "reset");
    };
    if (stopRounds > 0) {
        const std::vector<StoppedPress> presses = KeyThroughStops(pad, key, stopRounds);
        const auto [pulled, sound] = hear();
        std::printf("Keyed sound: presses made while the whole process stood still, as heard %s\n",
                    recorder.fromServer() ? "on the sound server's monitor" : "in the device's output");
        printDevice();
        sound_pace::Print(pulled);
        ReportStops(presses, sound_recording::Bursts(sound));
        return 0;
    }
    std::vector<Step> steps;
    std::vector<std::pair<SteadyNs, SteadyNs>> holds;
    SteadyNs t = NowNs() + 10 * kMs;
    for (int i = 0; i < marks; ++i) {
        const Hold hold = holdOf(i);
        const SteadyNs mark =
            (hold == Hold::WholeMark ? kHeldMarkMs : kMarksMs[i % std::size(kMarksMs)]) * kMs;
        steps.push_back({t, true});
        steps.push_back({t + mark, false});
        if (hold == Hold::KeyDown)
            holds.emplace_back(t - 20 * kMs, t + 30 * kMs);
        else if (hold == Hold::WholeMark)
            holds.emplace_back(t - 10 * kMs, t + mark + 10 * kMs);
        else if (hold == Hold::KeyUp)
            holds.emplace_back(t + mark - 25 * kMs, t + mark + 25 * kMs);
        const bool keyUpHeldNext = holdOf(i + 1) == Hold::KeyUp;
        t += mark + (keyUpHeldNext ? kSpaceBeforeHeldKeyUpMs : kSpacesMs[i % std::size(kSpacesMs)]) * kMs;
    }
    KeyPattern(pad, key, steps, holds);
    const auto [pulled, sound] = hear();

    const auto bursts = sound_recording::Bursts(sound);
    std::printf("Keyed sound: %d marks keyed on the pad's key, as heard %s\n", marks,
                recorder.fromServer() ? "on the sound server's monitor" : "in the device's output");
    printDevice();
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
    if (key.downAt.size() != static_cast<std::size_t>(marks) || key.upAt.size() != key.downAt.size()) {
        std::printf("  the key made %zu presses and %zu releases\n", key.downAt.size(), key.upAt.size());
        return 1;
    }

    // Each mark is the first burst of sound that starts after its key-down, with the bursts that
    // follow it within its length: a silence of 30 ms or more inside a tone splits it, and the
    // pieces are one mark with a drop-out.
    bench::Deviations toneError, spaceError, latency;
    int withDropOuts = 0, unheard = 0;
    double longestGapMs = 0;
    std::size_t next = 0;
    std::vector<std::optional<sound_recording::Burst>> heard(marks);
    for (int i = 0; i < marks; ++i) {
        while (next < bursts.size() && bursts[next].startNs < key.downAt[i])
            ++next;
        // A mark held up starts its tone late: up to its hold later than the others.
        const SteadyNs nextDown =
            i + 1 < marks ? key.downAt[i + 1] + (heldLoop ? 50 * kMs : 0) : key.upAt[i] + 400 * kMs;
        if (next == bursts.size() || bursts[next].startNs >= nextDown) {
            ++unheard;
            continue;
        }
        sound_recording::Burst b = bursts[next];
        const SteadyNs keyedNs = key.upAt[i] - key.downAt[i];
        // A piece of this tone starts before the tone should end; the next mark's tone (a held one
        // may start late enough to pass the next key-down) starts a space later.
        const SteadyNs piecesBefore = std::min(nextDown, b.startNs + keyedNs);
        for (++next; next < bursts.size() && bursts[next].startNs < piecesBefore; ++next) {
            const auto& piece = bursts[next];
            b.longestGapNs = std::max({b.longestGapNs, piece.longestGapNs, piece.startNs - b.endNs});
            b.endNs = piece.endNs;
        }
        heard[i] = b;
        const double keyedMs = static_cast<double>(keyedNs) / 1e6;
        toneError.signedMs.push_back(static_cast<double>(b.endNs - b.startNs) / 1e6 - keyedMs);
        latency.signedMs.push_back(static_cast<double>(b.startNs - key.downAt[i]) / 1e6);
        if (b.longestGapNs > 0) {
            ++withDropOuts;
            longestGapMs = std::max(longestGapMs, static_cast<double>(b.longestGapNs) / 1e6);
        }
    }
    for (int i = 0; i + 1 < marks; ++i) {
        if (heard[i] && heard[i + 1]) {
            const double keyedMs = static_cast<double>(key.downAt[i + 1] - key.upAt[i]) / 1e6;
            spaceError.signedMs.push_back(static_cast<double>(heard[i + 1]->startNs - heard[i]->endNs) / 1e6 - keyedMs);
        }
    }
    if (latency.signedMs.empty()) {
        std::printf("  no mark was heard\n");
        return 1;
    }
    std::printf("  marks heard          %d of %d\n", marks - unheard, marks);
    std::printf("  marks with drop-outs %d (longest gap %.1f ms)\n", withDropOuts, longestGapMs);
    std::printf("  tone length error    mean %+.2f ms, 90th percentile |%.2f|, max |%.2f| ms (against the key's own length)\n",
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
    // The held 300 ms dahs of the pattern, and each kind of hold of the loop, on their own.
    bench::Deviations dahs;
    bench::Deviations byHold[std::size(kHoldNames)];
    int keyedByHold[std::size(kHoldNames)] = {};
    for (int i = 0, k = 0; i < marks; ++i) {
        const auto hold = static_cast<std::size_t>(holdOf(i));
        ++keyedByHold[hold];
        if (!heard[i])
            continue;
        if (holdOf(i) == Hold::None && kMarksMs[i % std::size(kMarksMs)] == 300)
            dahs.signedMs.push_back(toneError.signedMs[k]);
        byHold[hold].signedMs.push_back(toneError.signedMs[k]);
        ++k;
    }
    std::printf("  held 300 ms dahs     %zu, tone error mean %+.2f ms, max |%.2f| ms\n", dahs.signedMs.size(),
                dahs.Mean(), dahs.MaxAbs());
    if (heldLoop) {
        for (std::size_t h = 0; h < std::size(kHoldNames); ++h) {
            std::printf("  loop %-16s %zu of %d heard, tone error mean %+.2f ms, 90th percentile |%.2f|, max "
                        "|%.2f| ms\n",
                        kHoldNames[h], byHold[h].signedMs.size(), keyedByHold[h], byHold[h].Mean(),
                        byHold[h].PercentileAbs(0.9), byHold[h].MaxAbs());
        }
    }
    return 0;
}
