// Receive-to-sound benchmark of the station.
//
// The real pad window is linked as to a reflector over a real UDP socket on 127.0.0.1; the
// benchmark's own socket plays the reflector. While the station is idle (nothing in its ring,
// the previous playback over and its sound finished) the peer sends one keying record (code 3)
// with a known list of marks and spaces, as a hand-keyed character. Two things are measured:
//
// 1. Receive-to-sound: from the moment just before the datagram is written to the first tone
//    sample of its playback in the device's output: the moment the SDL audio callback hands its
//    buffer to the audio device plus the sample's place in that buffer. Every
//    record starts with a 1 ms leading space (the shortest the playback sounds at all); its
//    scaled length is left out of the figure. The station times that space on its millisecond
//    clock, so one figure may be off by up to 1 ms either way.
// 2. Played timing: the tone's on and off edges are found in what the callback hands over, at
//    sample resolution, and each played mark and space is compared with the record's list after
//    the station's scaling by its incoming-speed setting (Round(entry x speed / 100)). The records
//    cycle through the speeds 70, 100 and 150 %.
//
// The callback is observed by wrapping SDL_OpenAudioDevice in this program (the station's own
// code is unchanged): the wrapper installs a callback that runs the station's, then reads what it
// produced.
//
// It also reports the samples the device pulled per second against 11025 and, on
// scripts/pulse_bench.sh's private PulseAudio server, that server's underruns (bench/sound_pace.h).
// Spaces are timed by the stream's sample positions only while the device pulls in step.
//
// Usage: receive_sound_bench [--records N]
// Audio goes to SDL's default driver; SDL_AUDIODRIVER=dummy runs it without a sound card, and
// scripts/pulse_bench.sh on a private PulseAudio server. DALVO_AUDIO_FRAMES sets the device
// buffer, as for the station.
#include "bench/bench_station.h"
#include "bench/audio_tap.h"
#include "bench/bench_timing.h"
#include "bench/sound_pace.h"
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/records.h"
#include "common/rounding.h"
#include "common/textfield.h"
#include "platform/clock.h"
#include "platform/sdl_wave_out.h"
#include "station/SettingsForm.h"
#include "station/cwpad.h"
#include "station/link/station_link.h"
#include "station/udpconn.h"

#include <SDL.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;
using bench::TimedWaveOut;

// --- Observing the audio callback -------------------------------------------------------------

// A run of this many silent samples (1 ms) ends a mark; inside a tone only single samples at the
// zero crossings are silent.
constexpr int kSilenceEndsMark = 11;
constexpr std::size_t kMaxMarks = 1 << 16;

// One played mark as the callback handed it over.
struct PlayedMark {
    std::uint64_t firstSample = 0; // index in the stream of its first non-silent sample
    std::uint64_t endSample = 0;   // one past its last non-silent sample
    SteadyNs startNs = 0; // when the callback handed it to the device plus its place in the buffer
};


// Audio thread only, except where atomic.
std::array<PlayedMark, kMaxMarks> g_marks;
std::atomic<std::size_t> g_markCount{0}; // marks whose end was seen; g_marks[0..count) are final
std::uint64_t g_streamSamples = 0;
bool g_inTone = false;
int g_silentRun = 0;
PlayedMark g_open;

void ObserveSamples(const std::int16_t* samples, int count) {
    const SteadyNs handed = NowNs();
    const double rate = audio_tap::ObtainedRate() > 0 ? audio_tap::ObtainedRate() : cw::SAMPLE_RATE;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t index = g_streamSamples + static_cast<std::uint64_t>(i);
        if (samples[i] != 0) {
            if (!g_inTone) {
                g_inTone = true;
                g_open.firstSample = index;
                g_open.startNs = handed + static_cast<SteadyNs>(1e9 * i / rate);
            }
            g_open.endSample = index + 1;
            g_silentRun = 0;
        } else if (g_inTone && ++g_silentRun >= kSilenceEndsMark) {
            g_inTone = false;
            const std::size_t n = g_markCount.load(std::memory_order_relaxed);
            if (n < kMaxMarks) {
                g_marks[n] = g_open;
                g_markCount.store(n + 1, std::memory_order_release);
            }
        }
    }
    g_streamSamples += static_cast<std::uint64_t>(count);
}

constexpr std::array<int, 3> kSpeeds{70, 100, 150};
constexpr std::int32_t kLeadingSpaceMs = -1;
constexpr double kLatencyTargetMs = 5.0;
constexpr double kTimingTargetMs = 1.0;

struct Options {
    int records = 200;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0)
            o.records = std::clamp(std::atoi(argv[i + 1]), 1, 10000);
    }
    return o;
}

// A hand-keyed character: the 1 ms leading space, then one to five marks of a dit or three with
// the spaces between them, each off by up to a tenth, and the closing 0. The dit is 45 to 90 ms,
// so every mark stays above the playback's shortest tone (18.1 ms) at 70 %.
std::vector<std::int32_t> HandKeyedList(std::mt19937& random) {
    std::uniform_int_distribution<int> ditMs(45, 90);
    std::uniform_int_distribution<int> marks(1, 5);
    std::uniform_int_distribution<int> dah(0, 1);
    std::uniform_real_distribution<double> sloppiness(0.9, 1.1);
    const int dit = ditMs(random);
    std::vector<std::int32_t> list{kLeadingSpaceMs};
    const int n = marks(random);
    for (int m = 0; m < n; ++m) {
        if (m > 0)
            list.push_back(-static_cast<std::int32_t>(std::lround(dit * sloppiness(random))));
        list.push_back(static_cast<std::int32_t>(std::lround(dit * (dah(random) ? 3 : 1) * sloppiness(random))));
    }
    list.push_back(0);
    return list;
}

// The keying record a reflector relays: code 3 with a TCwData of a station that is not this one.
QByteArray KeyingRecord(std::uint32_t packet, const std::vector<std::int32_t>& list) {
    auto r = cw::zeroRecord<cw::TRadioDataHdr>();
    static_assert(sizeof(r) == 496);
    r.msg = cw::MSG_BROADCAST;
    r.size = sizeof(cw::TCwData);
    cw::writeZText(r.Data.Callsign, "BN2XY");
    r.Data.Packet = packet;
    r.Data.Timed = false;
    r.Data.Tone = 600;
    r.Data.Colour = 0xFFFFFF;
    std::copy(list.begin(), list.end(), r.Data.Morse.begin());
    r.Data.MorseIdx = static_cast<std::int32_t>(list.size() - 1);
    cw::writeZText(r.Data.MorseText, "E");
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof(r));
}

const char* Verdict(bool met) {
    return met ? "PASS" : "MISS";
}

} // namespace

int main(int argc, char** argv) {
    audio_tap::SetObserver(ObserveSamples);
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;

    QUdpSocket reflector;
    if (!reflector.bind(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot bind the reflector's socket on 127.0.0.1\n");
        return 1;
    }

    cw::SteadyClock clock;
    TimedWaveOut wave(clock);
    BenchStation station(clock, wave, folder.path());
    if (!station.Start())
        return 1;
    cw::Tcwpad& pad = station.pad;
    cw::TUDPConn& conn = *pad.UDPConn;
    conn.cbCallSign->setEditText("AB1CD");
    conn.cbRemote->setEditText("127.0.0.1");
    conn.sePort->setValue(reflector.localPort());
    conn.ConnectButton->click();
    pad.SettingsForm->cbRxAudio->setChecked(true);
    pad.InputStarted = true;
    pad.StatData.BreakIn = true;
    pad.Loop.Start();
    PassesFor(pad, 300);
    if (!conn.Link().IsOpen()) {
        std::fprintf(stderr, "the station's link did not open\n");
        return 1;
    }
    const std::uint16_t stationPort = conn.Link().LocalPort();

    const double rate = audio_tap::ObtainedRate() > 0 ? audio_tap::ObtainedRate() : cw::SAMPLE_RATE;
    std::mt19937 random(8);
    std::vector<double> latenciesMs;
    std::vector<double> toWriteMs;  // the station's share: sent -> first write to the wave device
    std::vector<double> toHandedMs; // the device's share: that write -> first sample in the output
    bench::Deviations marks;
    bench::Deviations spaces;          // from the stream's sample positions
    bench::Deviations spacesByCallback; // from the callbacks' clock: see below
    bench::Deviations spacesWritten;   // between the station's writes to the wave device
    int missed = 0;
    int misplayed = 0;
    double firstRecordMs = -1; // the first record after the start, when measured

    sound_pace::Meter pace;
    pace.start();
    for (int i = 0; i < options.records; ++i) {
        const int speed = kSpeeds[static_cast<std::size_t>(i) % kSpeeds.size()];
        pad.SettingsForm->tbRxSpeed->setValue(speed);
        PassesFor(pad, 40 + (i % 7)); // idle, with the send's phase against the callbacks varied
        // The station's join and status records are not needed.
        while (reflector.hasPendingDatagrams())
            reflector.receiveDatagram();

        const std::vector<std::int32_t> list = HandKeyedList(random);
        const std::size_t expectedMarks = (list.size() - 1) / 2;
        const QByteArray record = KeyingRecord(static_cast<std::uint32_t>(i + 1), list);
        const std::size_t before = g_markCount.load(std::memory_order_acquire);

        wave.writes.clear();
        const SteadyNs sent = NowNs();
        reflector.writeDatagram(record, QHostAddress::LocalHost, stationPort);
        while (g_markCount.load(std::memory_order_acquire) < before + expectedMarks && NowNs() - sent < 5'000'000'000)
            pad.Loop.Pass();
        PassesFor(pad, 20); // a split tone would show as a further mark
        const std::size_t after = g_markCount.load(std::memory_order_acquire);
        if (after == before) {
            ++missed;
            continue;
        }
        if (after - before != expectedMarks || wave.writes.size() != expectedMarks) {
            ++misplayed;
            continue;
        }

        const auto scaled = [speed](std::int32_t entry) {
            return static_cast<double>(cw::Round(static_cast<long double>(std::abs(entry)) * speed / 100));
        };
        latenciesMs.push_back(static_cast<double>(g_marks[before].startNs - sent) / 1e6 - scaled(list[0]));
        if (i == 0)
            firstRecordMs = latenciesMs.back();
        toWriteMs.push_back(static_cast<double>(wave.writes.front() - sent) / 1e6 - scaled(list[0]));
        toHandedMs.push_back(static_cast<double>(g_marks[before].startNs - wave.writes.front()) / 1e6);
        for (std::size_t m = 0; m < expectedMarks; ++m) {
            const PlayedMark& played = g_marks[before + m];
            // The shaped tone's first sample is silent, so a mark reads one sample (0.09 ms) short.
            const double markMs = 1000.0 * static_cast<double>(played.endSample - played.firstSample) / rate;
            marks.signedMs.push_back(markMs - scaled(list[1 + 2 * m]));
            if (m + 1 < expectedMarks) {
                const PlayedMark& next = g_marks[before + m + 1];
                const double expected = scaled(list[2 + 2 * m]);
                spaces.signedMs.push_back(1000.0 * static_cast<double>(next.firstSample - played.endSample) / rate -
                                          expected);
                const double endNs = static_cast<double>(played.startNs) + 1e6 * markMs;
                spacesByCallback.signedMs.push_back((static_cast<double>(next.startNs) - endNs) / 1e6 - expected);
                spacesWritten.signedMs.push_back(static_cast<double>(wave.writes[m + 1] - wave.writes[m]) / 1e6 -
                                                 markMs - expected);
            }
        }
    }

    // The stream's sample positions are the played times only while the driver pulls in step.
    const sound_pace::Pace pulled = pace.stop();
    const bool streamInStep = pulled.inStep();

    const char* currentDriver = SDL_GetCurrentAudioDriver();
    const std::string driver = currentDriver ? currentDriver : "(none)";
    pad.StatData.Closing = true;
    pad.Loop.Finish();
    QApplication::processEvents();

    const double periodMs = audio_tap::ObtainedRate() ? 1000.0 * audio_tap::ObtainedFrames() / audio_tap::ObtainedRate() : 0.0;
    std::printf("Receive-to-sound: keying record written to the station's socket on 127.0.0.1 -> first tone\n"
                "sample of its playback in the device's output (its buffer handed over plus its place in it),\n"
                "the station idle before each record; the record's scaled 1 ms leading space is left out (the\n"
                "station times it on its millisecond clock, so a single figure can be off by up to 1 ms either way)\n");
    std::printf("  audio driver         %s\n", driver.c_str());
    std::printf("  device buffer        %d frames at %d Hz = %.1f ms (requested %d)\n", audio_tap::ObtainedFrames(),
                audio_tap::ObtainedRate(), periodMs, cw::audioDeviceFrames());
    sound_pace::Print(pulled);
    std::printf("  records              %zu measured, %d missed, %d played with a wrong number of marks\n",
                latenciesMs.size(), missed, misplayed);
    if (latenciesMs.empty())
        return 1;
    const double median = Percentile(latenciesMs, 0.5);
    std::printf("  median               %6.2f ms   target <= %.0f ms   %s\n", median, kLatencyTargetMs,
                Verdict(median <= kLatencyTargetMs));
    std::printf("  99th percentile      %6.2f ms\n", Percentile(latenciesMs, 0.99));
    std::printf("  min / max            %6.2f / %.2f ms\n", *std::min_element(latenciesMs.begin(), latenciesMs.end()),
                *std::max_element(latenciesMs.begin(), latenciesMs.end()));
    if (firstRecordMs >= 0)
        std::printf("  first record         %6.2f ms (the first after the start)\n", firstRecordMs);
    std::printf("  of which the station (sent -> tone written to the wave device): median %.2f, p99 %.2f ms\n",
                Percentile(toWriteMs, 0.5), Percentile(toWriteMs, 0.99));
    std::printf("  and the device (written -> first sample in the output):         median %.2f, p99 %.2f ms\n",
                Percentile(toHandedMs, 0.5), Percentile(toHandedMs, 0.99));

    // With a driver that pulls in step with the sample rate the stream's positions are the played
    // times; otherwise a space is taken from the callbacks' clock (the callback that handed each
    // mark's first sample, plus the sample's place in its buffer).
    const bench::Deviations& playedSpaces = streamInStep ? spaces : spacesByCallback;
    std::printf("Played marks and spaces against the list scaled by the incoming speed (%d, %d and %d %%)\n",
                kSpeeds[0], kSpeeds[1], kSpeeds[2]);
    std::printf("  %-7s %6s %14s %13s %12s %12s %12s\n", "", "count", "mean |dev| ms", "p99 |dev| ms",
                "max |dev| ms", "mean dev ms", "within 1 ms");
    const auto row = [](const char* name, const bench::Deviations& d) {
        std::printf("  %-7s %6zu %14.2f %13.2f %12.2f %+12.2f %11.1f%%\n", name, d.signedMs.size(), d.MeanAbs(),
                    d.PercentileAbs(0.99), d.MaxAbs(), d.Mean(), d.signedMs.empty() ? 0.0 : 100.0 * static_cast<double>(d.Within(kTimingTargetMs)) /
                                                               static_cast<double>(d.signedMs.size()));
    };
    row("marks", marks);
    row("spaces", playedSpaces);
    row("written", spacesWritten);
    std::printf("  spaces timed by      %s\n", streamInStep ? "the stream's sample positions"
                                                             : "the callbacks' clock (the driver is not in step)");
    std::printf("  written: the spaces between the station's writes of the marks to the wave device\n");
    const bool timingMet = marks.MaxAbs() <= kTimingTargetMs && playedSpaces.MaxAbs() <= kTimingTargetMs;
    std::printf("  all within %.0f ms     %s\n", kTimingTargetMs, Verdict(timingMet));
    std::printf("Every write sounds one device buffer (%.1f ms) after it was made, to the sample, so the device's\n"
                "share is that period; DALVO_AUDIO_FRAMES changes it. The written spaces are the station's own\n"
                "timing: it holds each mark until the millisecond clock has passed its end and times the space\n"
                "from there, so a space after a mark comes out about 1 ms longer than the list.\n",
                periodMs);
    return 0;
}
