// A dialog that opens while a key is down: no pass runs until it closes and the key's release
// goes elsewhere, so the element sounding when it opens ends then, as a key-up, for every key
// source: tone, lamp and RTS go off and the station stops transmitting.
#include "link_fixture.h"

#include "station/engine/text_records.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <functional>

using namespace link_testing;

namespace {

struct KeySource {
    const char* name;
    std::function<void(cw::Tcwpad&)> choose;
    std::function<void(pad_testing::PadStation&)> hold;
};

std::vector<KeySource> KeySources() {
    auto mouse = [](cw::Tcwpad& p) { p.SettingsForm->rbMouse->setChecked(true); };
    auto joystick = [](cw::Tcwpad& p) { p.SettingsForm->rbJoystick->setChecked(true); };
    auto serial = [](cw::Tcwpad& p) { p.SettingsForm->rbComport->setChecked(true); };
    auto paddles = [](std::function<void(cw::Tcwpad&)> source) {
        return [source](cw::Tcwpad& p) {
            p.SettingsForm->rbIambic->setChecked(true);
            source(p);
        };
    };
    return {
        {"the Down arrow", [](cw::Tcwpad& p) { p.SettingsForm->rbKeyboard->setChecked(true); },
         [](pad_testing::PadStation& s) { s.downArrow.down = true; }},
        {"the mouse on the lamp", mouse, [](pad_testing::PadStation& s) { s.pad->Panel2MouseDown(Qt::LeftButton); }},
        {"joystick button 1", joystick, [](pad_testing::PadStation& s) { s.joystick.state.wButtons = 1; }},
        {"the serial key", serial, [](pad_testing::PadStation& s) { s.serial.dsrLine = true; }},
        {"the mouse dah paddle", paddles(mouse),
         [](pad_testing::PadStation& s) { s.pad->Panel2MouseDown(Qt::RightButton); }},
        {"the joystick dah paddle", paddles(joystick),
         [](pad_testing::PadStation& s) { s.joystick.state.wButtons = 2; }},
        {"the serial dah paddle", paddles(serial), [](pad_testing::PadStation& s) { s.serial.ctsLine = true; }},
    };
}

// What the station's outputs show at one moment.
struct Outputs {
    bool sending = true;
    bool toneQueued = true;
    QColor lamp;
    bool rtsIdle = false;
};

class KeyingDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.StartLinked();
        s.FocusPad();
        ASSERT_TRUE(pad().PadKeyFocused());
        s.serial.open(1);
        pad().SerialOpen = true;
        pad().SetRTSIdle();
        pad().SettingsForm->cbFlashingLight->setChecked(true);
        // The break-in timer ticks on real time: keep its timeout out of these fake-clock passes.
        pad().SettingsForm->tbBreakIn->setValue(10000);
        pad().Timer1->setInterval(10000);
    }
    cw::Tcwpad& pad() { return *s.pad; }

    Outputs Now() const {
        Outputs o;
        o.sending = s.pad->StatData.Sending;
        o.toneQueued = !s.wave.queued.empty();
        o.lamp = s.pad->Flasher->palette().color(QPalette::Window);
        o.rtsIdle = s.serial.rts; // raised is idle while cbReverseRTS is off
        return o;
    }
    void ExpectKeyUp(const Outputs& o) {
        EXPECT_FALSE(o.sending);
        EXPECT_FALSE(o.toneQueued) << "the tone was stopped";
        EXPECT_EQ(o.lamp.name().toStdString(), "#000000") << "the lamp is dark";
        EXPECT_TRUE(o.rtsIdle) << "RTS back at its idle level";
    }
    // Holds the key until an element sounds, 50 ms into it.
    void KeyDown(const KeySource& source) {
        source.choose(pad());
        s.FocusPad();
        s.PassUntil(s.clock.now() + 300);
        source.hold(s);
        pad().Loop.Pass();
        ASSERT_TRUE(pad().StatData.Sending);
        ASSERT_FALSE(s.wave.queued.empty());
        ASSERT_FALSE(s.serial.rts) << "RTS keyed";
        s.PassUntil(s.clock.now() + 50);
        ASSERT_TRUE(pad().StatData.Sending);
    }
    void ReleaseAll() {
        s.downArrow.down = false;
        pad().Panel2MouseDown(Qt::NoButton);
        s.joystick.state.wButtons = 0;
        s.serial.dsrLine = false;
        s.serial.ctsLine = false;
        s.PassUntil(s.clock.now() + 1000);
        s.wave.finishAll();
        s.wave.deliverNotices();
    }

    LinkedStation s;
};

TEST_F(KeyingDialogsTest, AMessageBoxRaisedFromAHandlerEndsTheElementForEveryKeySource) {
    const QString notALibrary = s.Path("broken.lib");
    QFile(notALibrary).open(QIODevice::WriteOnly);
    for (const KeySource& source : KeySources()) {
        SCOPED_TRACE(source.name);
        KeyDown(source);
        Outputs inBox;
        s.whileMessageShows = [&] { inBox = Now(); };
        // A handler that runs inside the next pass raises a box while the key is still held.
        QTimer::singleShot(0, &pad(), [&] { pad().OpenLibraryFile(notALibrary); });
        const std::size_t boxes = s.messages.size();
        pad().Loop.Pass();
        ASSERT_EQ(s.messages.size(), boxes + 1);
        ExpectKeyUp(inBox);
        s.whileMessageShows = nullptr;
        ReleaseAll();
    }
}

TEST_F(KeyingDialogsTest, ThePadWindowLosingTheActivationEndsTheElementForEveryKeySource) {
    for (const KeySource& source : KeySources()) {
        SCOPED_TRACE(source.name);
        KeyDown(source);
        pad().Status->show();
        QApplication::setActiveWindow(pad().Status);
        QApplication::processEvents();
        ASSERT_FALSE(pad().isActiveWindow());
        ExpectKeyUp(Now()); // before any further pass
        pad().Status->hide();
        ReleaseAll();
    }
}

TEST_F(KeyingDialogsTest, ALongPasteWhileTheDownArrowIsHeldStopsTheToneByTheTimeItsBoxOpens) {
    s.Connect();
    s.peer.Take(4);
    const KeySource downArrow = KeySources().front();
    KeyDown(downArrow);
    QApplication::clipboard()->setText(QString(20000, QLatin1Char('E')));
    Outputs inBox;
    s.whileMessageShows = [&] { inBox = Now(); };
    // Ctrl+V reaches the pad inside the next pass, as a real key press does.
    QCoreApplication::postEvent(pad().MorsePad,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16"));
    pad().Loop.Pass();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, cw::LARGE_TEXT_MESSAGE);
    ExpectKeyUp(inBox);
    s.whileMessageShows = nullptr;
    QApplication::clipboard()->clear();
}

} // namespace
