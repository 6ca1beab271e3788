// The benchmarks that drive a real pad window share how it is built and started: fakes for the
// joystick, serial lines and shell, the benchmark's own clock and wave device, and a wait for the
// wave device to report open. Window thread only.
#pragma once

#include "bench/bench_timing.h"
#include "platform/joystick.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdio>

struct BenchStation {
    BenchStation(cw::Clock& clock, cw::WaveOutDevice& wave, const QString& programFolder, cw::KeyState* downArrow = nullptr)
        : devices(Devices(clock, wave, programFolder, downArrow)), pad(devices, &callList) {}
    BenchStation(const BenchStation&) = delete;
    BenchStation& operator=(const BenchStation&) = delete;

    // Shows the pad with its break-in timer stopped (the benchmark runs the passes itself) and
    // waits up to 2 s for the wave device; false, said on stderr, when it did not open.
    bool Start() {
        pad.Timer1->stop();
        pad.show();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!pad.StatData.Waveopen && !failed && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents();
        if (!pad.StatData.Waveopen)
            std::fprintf(stderr, "the wave device did not open\n");
        return pad.StatData.Waveopen;
    }

    cw::FakeJoystick joystick;
    cw::FakeSerialLines serial;
    cw::FakeShellOpener shell;
    bool failed = false; // a message box was asked for
    cw::StationDevices devices;
    cw::TCallList callList;
    cw::Tcwpad pad;

  private:
    // The devices must be whole before the pad is built, so they are filled in its initializer.
    cw::StationDevices Devices(cw::Clock& clock, cw::WaveOutDevice& wave, const QString& programFolder,
                               cw::KeyState* downArrow) {
        cw::StationDevices d;
        d.clock = &clock;
        d.wave = &wave;
        d.joystick = &joystick;
        d.serial = &serial;
        d.shell = &shell;
        d.downArrow = downArrow;
        d.programFolder = programFolder;
        d.messageBox = [this](QWidget*, cw::MessageKind, const QString&, const QString& text) {
            std::fprintf(stderr, "station: %s\n", text.toLocal8Bit().constData());
            failed = true;
        };
        return d;
    }
};

// Runs keying-loop passes for ms milliseconds of wall time.
inline void PassesFor(cw::Tcwpad& pad, double ms) {
    const bench::SteadyNs end = bench::NowNs() + static_cast<bench::SteadyNs>(ms * 1e6);
    while (bench::NowNs() < end)
        pad.Loop.Pass();
}
