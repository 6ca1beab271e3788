// A whole station on fake devices: a temporary program folder with a small Morse library, a
// clock the test steps, a recording wave device, fake key sources, and message boxes that are
// recorded instead of shown. Builds the real pad window and its windows under the offscreen
// platform.
#pragma once

#include "common/ConfigForm.h"
#include "common/cwconst.h"
#include "common/morselib.h"
#include "common/textfield.h"
#include "platform/fake_clock.h"
#include "platform/fake_wave_out.h"
#include "platform/joystick.h"
#include "platform/key_state.h"
#include "platform/own_address.h"
#include "platform/udp_endpoint.h"
#include "platform/serial_lines.h"
#include "platform/shell_opener.h"
#include "station/SettingsForm.h"
#include "station/StatusBar.h"
#include "station/calllist.h"
#include "station/cwpad.h"
#include "station/udpconn.h"

#include "qt_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pad_testing {

struct Definition {
    const char* text;
    const char* symbol;
    const char* response;
};

// A library with the space record and the definitions the tests key or sound.
inline cw::Morse_Library TestLibrary() {
    static const Definition defs[] = {
        {"E", "1", "E"},       {"T", "3", "T"},       {"C", "3131", "C"}, {"Q", "3313", "Q"},
        {"D", "311", "D"},     {"A", "13", "A"},      {"B", "3111", "B"}, {"HH", "11111111", "HH"},
        {"BT", "31113", "BT"}, {"AR", "13131", "AR"}, {"R", "131", "R"},
        {"I", "11", "I"},
    };
    cw::Morse_Library lib{};
    cw::SetSpaceRecord(lib[0]);
    int i = 1;
    for (const Definition& d : defs) {
        cw::setShort(lib[i].Text, d.text);
        cw::setShort(lib[i].Symbol, d.symbol);
        cw::setShort(lib[i].Response, d.response);
        cw::setShort(lib[i].Gname, "Letter");
        ++i;
    }
    return lib;
}

inline void WriteLibrary(const QString& path) {
    const cw::Morse_Library lib = TestLibrary();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&lib), sizeof(lib)), static_cast<qint64>(sizeof(lib)));
}

struct Message {
    cw::MessageKind kind;
    QString caption;
    QString text;
};

class PadStation {
  public:
    PadStation() {
        station_testing::App();
        folder = std::make_unique<QTemporaryDir>();
        WriteLibrary(Path(cw::CW_MORSE_LIBRARY));
        now = QDateTime(QDate(2024, 5, 1), QTime(14, 5, 0));
    }
    ~PadStation() {
        pad.reset();
        callList.reset();
    }

    QString Path(const QString& name) const { return QDir(folder->path()).filePath(name); }

    // Builds the pad window (FormCreate runs).
    cw::Tcwpad& Create(const QString& commandLineHost = {}) {
        cw::StationDevices d;
        d.clock = &clock;
        d.wave = &wave;
        d.joystick = &joystick;
        d.serial = &serial;
        d.shell = &shell;
        d.downArrow = ownDownArrow ? nullptr : &downArrow;
        d.udp = udp;
        d.ownAddress = &ownAddress;
        d.messageBox = [this](QWidget*, cw::MessageKind kind, const QString& caption, const QString& text) {
            messages.push_back({kind, caption, text});
            RunMessageBoxLoop();
        };
        d.now = [this] { return now; };
        d.waitForEvents = [this](unsigned ms) {
            waits.push_back(ms);
            clock.sleep(ms);
            QCoreApplication::processEvents();
        };
        d.programFolder = folder->path();
        d.commandLineHost = commandLineHost;
        d.mailLinkPort = mailLinkPort;
        d.mailClientPort = mailClientPort;
        callList = std::make_unique<cw::TCallList>();
        pad = std::make_unique<cw::Tcwpad>(d, callList.get());
        // Tests step the break-in timer themselves.
        pad->Timer1->stop();
        return *pad;
    }

    // Shows the window (the first-show start-up runs) and delivers the device's open notice.
    cw::Tcwpad& Start(const QString& commandLineHost = {}) {
        Create(commandLineHost);
        pad->show();
        wave.deliverNotices();
        return *pad;
    }

    // Ends a station whose loop never ran: the first Timer1 tick enters the loop, which sees
    // Closing at once and closes the device; its close notice closes the window.
    void CloseWithoutKeying() {
        pad->close();
        pad->Button1Click();
        QCoreApplication::processEvents(); // the posted loop entry runs and closes the device
        wave.deliverNotices();
    }

    // The keyboard key counts only in the active window with the pad focused.
    void FocusPad() {
        pad->activateWindow();
        QApplication::setActiveWindow(pad.get());
        pad->MorsePad->setFocus();
        QApplication::processEvents();
    }

    // Starts the keying loop (as its first Timer1 tick would, without running it to the end).
    void StartLoop() {
        pad->InputStarted = true;
        pad->StatData.BreakIn = true;
        ASSERT_TRUE(pad->Loop.Start());
    }

    // Runs passes until the clock reaches at least t.
    void PassUntil(std::uint32_t t) {
        while (cw::ClockElapsed(clock.now(), t) > 0)
            pad->Loop.Pass();
    }

    // Holds the key for ms, then releases it (passes run meanwhile).
    void Key(std::uint32_t ms) {
        downArrow.down = true;
        pad->Loop.Pass();
        PassUntil(markStart() + ms);
        downArrow.down = false;
        pad->Loop.Pass();
    }
    void Gap(std::uint32_t ms) { PassUntil(clock.now() + ms); }

    QString PadText() const { return pad->MorsePad->toPlainText(); }
    void SetOwnCall(const QString& call) { pad->UDPConn->cbCallSign->setEditText(call); }

    std::unique_ptr<QTemporaryDir> folder;
    cw::FakeClock clock{100000};
    cw::FakeWaveOutDevice wave;
    cw::FakeJoystick joystick;
    cw::FakeSerialLines serial;
    cw::FakeShellOpener shell;
    cw::FakeKeyState downArrow;
    // The pad tracks the Down arrow from its own key events instead of downArrow.
    bool ownDownArrow = false;
    cw::UdpEndpoint* udp = nullptr; // nullptr: the station's own real UDP socket
    cw::FakeOwnAddress ownAddress;
    // The mail-client link: the station on any free port, so tests run side by side.
    std::uint16_t mailLinkPort = 0;
    std::uint16_t mailClientPort = cw::CLIENT_OV_PORT;
    QDateTime now;
    std::vector<Message> messages;
    std::vector<unsigned> waits; // each idle pass's longest wait for window events
    std::unique_ptr<cw::TCallList> callList;
    std::unique_ptr<cw::Tcwpad> pad;

    // Runs inside each message box's own event loop, as what happens while a real box is open
    // (timer ticks, device notices) would.
    std::function<void()> whileMessageShows;
    int openMessageBoxes = 0;

  private:
    // A real modal box runs an event loop of its own until the user closes it: handlers run
    // nested inside it. This one runs whileMessageShows and the pending events, then closes.
    void RunMessageBoxLoop() {
        ++openMessageBoxes;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [this, &loop] {
            if (whileMessageShows)
                whileMessageShows();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
        --openMessageBoxes;
    }

    std::uint32_t markStart() const { return static_cast<std::uint32_t>(pad->StatData.k_on); }
};

} // namespace pad_testing
