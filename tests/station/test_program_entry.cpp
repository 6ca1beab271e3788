// The station's program entry: without the Morse library beside the program nothing starts;
// with it the pad window is shown by the main event loop and the program ends when it closes.
#include "pad_fixture.h"

#include "station/program_entry.h"

#include <QFileInfo>

#include <functional>

using namespace pad_testing;

namespace {

struct Entry {
    Entry() {
        station_testing::App();
        devices.clock = &clock;
        devices.wave = &wave;
        devices.joystick = &joystick;
        devices.serial = &serial;
        devices.shell = &shell;
        devices.downArrow = &downArrow;
        devices.messageBox = [this](QWidget*, cw::MessageKind kind, const QString& caption,
                                    const QString& text) { messages.push_back({kind, caption, text}); };
        devices.programFolder = folder.path();
    }
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    cw::FakeClock clock{100000};
    cw::FakeWaveOutDevice wave;
    cw::FakeJoystick joystick;
    cw::FakeSerialLines serial;
    cw::FakeShellOpener shell;
    cw::FakeKeyState downArrow;
    cw::StationDevices devices;
    std::vector<Message> messages;
};

TEST(ProgramEntry, WithoutTheMorseLibraryOnlyTheMessageShows) {
    Entry e;
    const auto windowsBefore = QApplication::topLevelWidgets().size();

    EXPECT_EQ(cw::RunStation(e.devices), 0);

    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0].text, "Error \"" + e.Path("MORSE.LIB") + "\" not found!");
    EXPECT_EQ(e.messages[0].caption, "DALVO");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "no window was created";
    EXPECT_FALSE(e.wave.isOpen());
    EXPECT_FALSE(QFileInfo::exists(e.Path("DALVO.CFG")));
}

TEST(ProgramEntry, TheMainEventLoopShowsThePadAndItsCloseEndsTheProgram) {
    Entry e;
    WriteLibrary(e.Path(cw::CW_MORSE_LIBRARY));
    bool closeAsked = false;
    std::function<void()> deliverCloseNotice;
    std::function<void()> step = [&] {
        cw::Tcwpad* pad = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<cw::Tcwpad*>(w))
                pad = p;
        }
        if (!pad || !pad->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        e.wave.deliverNotices(); // the device's open notice
        pad->close();            // refused: the keying loop must close the device first
        closeAsked = true;
        pad->Button1Click(); // the first tick enters the loop, which ends at once
        QTimer::singleShot(0, deliverCloseNotice);
    };
    // Once the loop has closed the device, its close notice closes the window.
    deliverCloseNotice = [&] {
        if (e.wave.closeCalls == 0) {
            QTimer::singleShot(0, deliverCloseNotice);
            return;
        }
        e.wave.deliverNotices();
    };
    QTimer::singleShot(0, step);
    // Only a fault leaves the loop running this long.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);

    EXPECT_EQ(cw::RunStation(e.devices), 0);

    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(e.messages.empty());
    EXPECT_EQ(e.wave.closeCalls, 1) << "the keying loop ran from the main event loop and closed the device";
    EXPECT_TRUE(QFileInfo::exists(e.Path("DALVO.CFG")));
}

} // namespace
