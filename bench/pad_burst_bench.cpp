// Benchmark of the station's pad under a peer's long burst of text.
//
// 1. Key answer: a real station, linked through the program folder's stand-in reflector on
//    127.0.0.1, gets bursts paced as a sender's socket lets them go (1a: text-only records of 126
//    characters without a line end, twenty long pastes; 1b: 2100 such records, then a hundred new
//    call signs each sending a status and a text, then 1600 "HH"; 1c: keyed records, typed words,
//    backspaces and statuses from 60 peers; 1d: statuses and texts from 500 new call signs, then
//    1000 "HH", while a stranger sends the station's port as many datagrams). Meanwhile a helper
//    thread presses a key in the pad every 200 ms (a posted key event) and hears, through the
//    reflector, the two "Typing" statuses that each key sends. Figure: key press to its own first
//    status's arrival, for every key until the burst is shown and drained. Target: every answer
//    within 100 ms.
// 2. Insert cost: the time to show one record (header check and text, as the playback does)
//    against how much the pad holds already, on a pad fed far past its bound. Target: flat.
// 3. Memory: the same pad fed 200 records a second's worth for a number of minutes, as fast as
//    it takes them; the resident memory and the pad's size after each minute's worth.
//
// Usage: pad_burst_bench [--records N] [--minutes M] [--bursts LETTERS]   (defaults 1600, 10 and
// abcd; N is the size of burst 1a). Run by hand; it is not a test. Audio goes to SDL's dummy
// driver unless SDL_AUDIODRIVER says otherwise; the window to the offscreen platform unless
// QT_QPA_PLATFORM says otherwise (under an X server, painting costs what it costs on a desktop).
#include "bench/bench_station.h"
#include "bench/bench_timing.h"
#include "platform/clock.h"
#include "station/SettingsForm.h"
#include "station/cwpad.h"
#include "station/engine/ring.h"
#include "station/link/station_link.h"
#include "station/udpconn.h"
#include "tests/station/burst_peer.h"
#include "tests/station/reflector_program.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDevice>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::NowNs;
using bench::Percentile;
using bench::SteadyNs;
using burst::BurstPeer;
using burst::PastedText;

constexpr SteadyNs MS = 1'000'000;
constexpr SteadyNs KEY_EVERY = 200 * MS;
constexpr double ANSWER_TARGET_MS = 100;
// An ordinary key sends "Typing" twice.
constexpr std::size_t ANSWERS_PER_KEY = 2;
const std::map<std::string, const char*> BURST_NAMES = {
    {"a", "long pastes"},
    {"b", "long pastes, new call signs with a status and a text each, \"HH\""},
    {"c", "keyed records, typed words, backspaces and statuses from 60 peers"},
    {"d", "statuses and texts from 500 new call signs, then \"HH\", with a stranger's flood"},
};
const char* const STATION_CALL = "BB2BB";

struct Options {
    int records = 1600;
    int minutes = 10;
    std::string bursts = "abcd";
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0)
            o.records = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--minutes") == 0)
            o.minutes = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--bursts") == 0)
            o.bursts = argv[i + 1];
    }
    return o;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// One burst with keys pressed all through it: every key's delay to its own first answer.
void KeyAnswers(cw::Tcwpad& pad, std::uint16_t reflectorPort, const char* name, burst::Burst burst,
                bool strangerFloods) {
    const int records = static_cast<int>(burst.Datagrams().size());
    const int keying = burst.KeyingRecords();
    BurstPeer peer(reflectorPort, static_cast<std::uint16_t>(pad.UDPConn->sbChannel->value()), pad.MorsePad,
                   STATION_CALL, std::move(burst), std::chrono::nanoseconds(KEY_EVERY));
    if (!peer.ok()) {
        std::fprintf(stderr, "the peer's socket did not open\n");
        return;
    }
    if (strangerFloods)
        peer.AlsoFloodFromStranger(pad.UDPConn->Link().LocalPort());
    QInputDevice::primaryKeyboard(); // made here, so the helper's key events do not make it
    const std::uint32_t ringBefore = pad.LCwData.Add;
    const SteadyNs start = NowNs();
    peer.Start();
    // Until the burst was sent, what arrived is shown or drained, and no record came for 1.5 s.
    SteadyNs lastChange = NowNs();
    std::uint32_t lastAdded = pad.LCwData.Add;
    while (NowNs() - start < 300'000 * MS) {
        const bool waiting = cw::CurrentCwReady(pad.LCwData);
        pad.Loop.Pass();
        if (waiting || pad.LCwData.Add != lastAdded || cw::CurrentCwReady(pad.LCwData)) {
            lastAdded = pad.LCwData.Add;
            lastChange = NowNs();
        }
        if (peer.BurstSent() && NowNs() - lastChange > 1500 * MS)
            break;
    }
    const SteadyNs shownAt = lastChange;
    peer.StopKeys();
    PassesFor(pad, 1200);
    peer.Stop();

    const auto presses = peer.Presses();
    const auto answers = peer.Answers();
    std::vector<double> ms;
    for (const auto d : burst::AnswerDelays(presses, answers, ANSWERS_PER_KEY))
        ms.push_back(std::chrono::duration<double, std::milli>(d).count());
    const std::uint32_t queued = (pad.LCwData.Add + cw::CW_RING_SLOTS - ringBefore) % cw::CW_RING_SLOTS;
    std::printf(
        "1%s. key press in the pad -> its \"Typing\" status at the peer, during %s (%d datagrams%s)\n", name,
        BURST_NAMES.at(name), records, strangerFloods ? ", and as many from a stranger" : "");
    std::printf(
        "   burst sent in %.0f ms; %d records to queue, the ring moved on by %u (modulo %u), the last "
        "change %.1f s after the start\n",
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(peer.BurstEnd().time_since_epoch()).count() -
            start) /
            1e6,
        keying, queued, cw::CW_RING_SLOTS, static_cast<double>(shownAt - start) / 1e9);
    if (ms.empty()) {
        std::printf("   no key was answered (%zu pressed)\n", presses.size());
        return;
    }
    const auto within = std::count_if(ms.begin(), ms.end(), [](double v) { return v <= ANSWER_TARGET_MS; });
    std::printf(
        "   %zu keys, %zu answers (%zu each): median %.1f ms, 95th %.1f ms, max %.1f ms (target: every one "
        "<= %.0f ms; %ld within)\n",
        presses.size(), answers.size(), ANSWERS_PER_KEY, Percentile(ms, 0.5), Percentile(ms, 0.95),
        *std::max_element(ms.begin(), ms.end()), ANSWER_TARGET_MS, static_cast<long>(within));
    std::fflush(stdout);
}

burst::Burst NewCallsThenErasures() {
    burst::Burst b;
    for (int i = 0; i < 500; ++i) {
        const std::string call = burst::NewCall("ND", i);
        b.Status(call, "QRV : first time on");
        b.Keying(call, "CQ CQ DE " + call);
    }
    for (int i = 0; i < 1000; ++i)
        b.Keying(burst::PASTING_CALL, "HH");
    return b;
}

// Shows one received record as the playback does: the header check, then the text.
double ShowRecordMs(cw::Tcwpad& pad, const QString& call, const QString& text) {
    const SteadyNs t0 = NowNs();
    pad.CheckCallsign(call);
    pad.ShowText(text);
    return static_cast<double>(NowNs() - t0) / 1e6;
}

void InsertCost(cw::Tcwpad& pad) {
    pad.MorsePad->clear();
    QApplication::processEvents();
    constexpr int BUCKET = 32 * 1024;
    std::map<int, std::vector<double>> byHeld;
    for (int i = 0; i < 6000; ++i) {
        const int held = pad.MorsePad->document()->characterCount();
        byHeld[held / BUCKET].push_back(ShowRecordMs(pad, "PEERX", QString::fromLatin1(PastedText(i))));
        if (i % 20 == 0)
            QApplication::processEvents();
    }
    std::printf(
        "2. one record of 126 characters (no line end) shown, against what the pad holds (target: flat)\n");
    for (const auto& [bucket, times] : byHeld) {
        std::printf("   pad %4d-%4d K characters: %4zu records, median %.2f ms, 95th %.2f ms, max %.2f ms\n",
                    bucket * 32, bucket * 32 + 32, times.size(), Percentile(times, 0.5),
                    Percentile(times, 0.95), *std::max_element(times.begin(), times.end()));
    }
}

void Memory(cw::Tcwpad& pad, int minutes) {
    if (minutes == 0)
        return;
    pad.MorsePad->clear();
    QApplication::processEvents();
    std::printf("3. 200 records a second (126 characters, no line end) for %d minutes' worth, fed as fast as "
                "taken\n",
                minutes);
    std::printf("   before: resident %.1f MB\n", static_cast<double>(ResidentBytes()) / 1e6);
    int n = 0;
    const SteadyNs start = NowNs();
    for (int minute = 1; minute <= minutes; ++minute) {
        for (int i = 0; i < 200 * 60; ++i, ++n) {
            ShowRecordMs(pad, "PEERX", QString::fromLatin1(PastedText(n)));
            if (i % 50 == 0)
                QApplication::processEvents();
        }
        std::printf("   after %2d min: resident %.1f MB, pad %d characters in %d lines (%.0f s so far)\n",
                    minute, static_cast<double>(ResidentBytes()) / 1e6,
                    pad.MorsePad->document()->characterCount(), pad.MorsePad->document()->blockCount(),
                    static_cast<double>(NowNs() - start) / 1e9);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!bench::PrepareProgramFolder(folder))
        return 1;
    const link_testing::ReflectorProgram reflector;
    const std::uint16_t reflectorPort = reflector.port();
    if (reflectorPort == 0) {
        std::fprintf(stderr, "the reflector did not start\n");
        return 1;
    }

    cw::SteadyClock clock;
    bench::TimedWaveOut wave(clock);
    BenchStation station(clock, wave, folder.path());
    if (!station.Start())
        return 1;
    cw::Tcwpad& pad = station.pad;
    cw::TUDPConn& conn = *pad.UDPConn;
    conn.cbCallSign->setEditText(STATION_CALL);
    conn.cbRemote->setEditText("127.0.0.1");
    conn.sePort->setValue(reflectorPort);
    conn.ConnectButton->click();
    pad.InputStarted = true;
    pad.StatData.BreakIn = true;
    pad.Loop.Start();
    PassesFor(pad, 300);
    if (!pad.Connected) {
        std::fprintf(stderr, "the station did not connect\n");
        return 1;
    }
    pad.MorsePad->setFocus();

    for (const char letter : options.bursts) {
        if (letter == 'a')
            KeyAnswers(pad, reflectorPort, "a", burst::PastedBurst(options.records), false);
        else if (letter == 'b')
            KeyAnswers(pad, reflectorPort, "b", burst::PastesNewCallsAndErasures(), false);
        else if (letter == 'c')
            KeyAnswers(pad, reflectorPort, "c", burst::KeyedFromManyPeersWithBackspaces(), false);
        else if (letter == 'd')
            KeyAnswers(pad, reflectorPort, "d", NewCallsThenErasures(), true);
    }
    InsertCost(pad);
    Memory(pad, options.minutes);
    return 0;
}
