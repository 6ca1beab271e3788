// The keying loop driven pass by pass with a fake clock and fake keys: timing lists, character
// and word ends, the break-in timeout, the sidetone writes and the key sources.
#include "pad_fixture.h"

#include "common/mmerrmsg.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyleHints>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace pad_testing;

namespace {

// Each test starts from a running keying loop with the pad focused and the own call set. The focus
// is asserted before the loop starts because the Down arrow is not polled while another control
// has the focus, so every keyed test here would time nothing without it.
class KeyingLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        s.FocusPad();
        ASSERT_TRUE(pad().PadKeyFocused()) << "the offscreen window must take the focus";
        s.StartLoop();
    }
    cw::Tcwpad& pad() { return *s.pad; }
    cw::TSettingsForm& settings() { return *s.pad->SettingsForm; }

    // C at 12 wpm: dah, dit, dah, dit with element gaps of about a dit.
    void KeyC() {
        // Each Gap(100) after a mark is stored as a space of -101 in the timing list, as the
        // expectations below show, so C gives 300, -101, 100, -101, 300, -101, 100.
        s.Key(300);
        s.Gap(100);
        s.Key(100);
        s.Gap(100);
        s.Key(300);
        s.Gap(100);
        s.Key(100);
    }
    void KeyQ() {
        // Q at the same speed: dah, dah, dit, dah.
        s.Key(300);
        s.Gap(100);
        s.Key(300);
        s.Gap(100);
        s.Key(100);
        s.Gap(100);
        s.Key(300);
    }

    // The lamp is the Flasher's window colour: white while the key is down and black after the
    // key-up, as the break-in test checks.
    QColor LampColour() const { return s.pad->Flasher->palette().color(QPalette::Window); }

    PadStation s;
};

TEST_F(KeyingLoopTest, LoopStartSetsTheThresholdsFromTheSliders) {
    // The three thresholds step up from the dit limit: 225 is 1.5 × 150 and 675 is 3 × 225, so a
    // character ends after 225 ms of silence and a word after 675 ms.
    EXPECT_EQ(pad().StatData.MaxDit, 150);
    EXPECT_EQ(pad().StatData.MaxInter, 225);
    EXPECT_EQ(pad().StatData.MaxChar, 675);
    // k_off starts at the loop start, so the first space of the first character is measured from
    // there.
    EXPECT_EQ(pad().StatData.k_off, static_cast<std::int32_t>(pad().StartTime));
    EXPECT_TRUE(pad().Timer1->isActive());
}

TEST_F(KeyingLoopTest, TheClocksWrapNeitherBreaksTheTimingNorEndsACharacterEarly) {
    // A key-up just before the clock passes 2^31, and a dah across it.
    s.clock.set(0x80000000u - 400);
    // Restarting the loop after moving the clock makes StartTime and k_off start just below 2^31.
    // The dah then starts 100 ms before the wrap and ends 200 ms after it.
    ASSERT_TRUE(pad().Loop.Start());
    s.Gap(100);
    s.Key(100);
    s.Gap(100);
    EXPECT_TRUE(pad().StatData.sent) << "no character end right after the key-up";
    s.Key(300);
    // The marks and spaces across the wrap keep the same lengths and signs they have far from it.
    EXPECT_EQ(pad().StatData.time_a[1], 100);
    EXPECT_EQ(pad().StatData.time_a[2], -101);
    EXPECT_EQ(pad().StatData.time_a[3], 300);
    // 224 ms of silence is still below MaxInter (225), so the character stays open; the next 2 ms
    // take it past, and dit-dah decodes as A.
    s.Gap(224);
    EXPECT_TRUE(pad().StatData.sent);
    s.Gap(2);
    EXPECT_FALSE(pad().StatData.sent);
    EXPECT_EQ(cw::getShort(pad().StatData.InputSym), "A");
}

TEST_F(KeyingLoopTest, AKeyedCharacterHasItsTimingListAndIsShownAtItsEnd) {
    const std::uint32_t start = pad().StartTime;
    s.Gap(500);
    KeyC();
    const cw::Char_Array& list = pad().StatData.time_a;
    EXPECT_EQ(pad().StatData.num, 8);
    // The leading space is the time from the loop start to the first key-down, here rebuilt from
    // the last key-down by taking off every element before it.
    EXPECT_EQ(list[0],
              -static_cast<std::int32_t>(pad().StatData.k_on - 300 - 101 - 100 - 101 - 300 - 101 - start))
        << "the first space runs from the loop start";
    EXPECT_EQ(list[1], 300);
    EXPECT_EQ(list[2], -101);
    EXPECT_EQ(list[3], 100);
    EXPECT_EQ(list[4], -101);
    EXPECT_EQ(list[5], 300);
    EXPECT_EQ(list[6], -101);
    EXPECT_EQ(list[7], 100);
    EXPECT_TRUE(pad().StatData.sent);
    EXPECT_EQ(s.PadText(), "") << "nothing is shown before the gap reaches MaxInter";

    // The gap is split at MaxInter: 224 ms leaves the pad empty, 226 ms shows the line with the
    // own call and C.
    s.Gap(224);
    EXPECT_EQ(s.PadText(), "");
    s.Gap(2);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tC");
    EXPECT_FALSE(pad().StatData.sent);
    EXPECT_EQ(pad().StatData.num, 0);
    EXPECT_EQ(pad().StatData.Count, 1);
    // At the character end the eight timing entries are copied into the record to be sent, and the
    // working list is emptied (num back to 0).
    EXPECT_EQ(pad().TxCwData.MorseIdx, 8);
    EXPECT_EQ(pad().TxCwData.Morse[1], 300);
    EXPECT_EQ(pad().TxCwData.Morse[7], 100);
}

TEST_F(KeyingLoopTest, AWordGapGivesTheNextCharacterALeadingBlank) {
    s.Gap(200);
    KeyC();
    // 300 ms after the last key-up is past MaxInter, which ends C, but below MaxChar, so no word
    // end yet.
    s.Gap(300);
    EXPECT_FALSE(pad().SpaceDue);
    s.Gap(400); // silence past MaxChar (675 ms) since the last key-up
    EXPECT_TRUE(pad().SpaceDue);
    EXPECT_TRUE(pad().SendExtra);
    KeyQ();
    s.Gap(300);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tC Q");
    // The pending space is sent ahead of the next character, as the leading blank in its text.
    EXPECT_EQ(cw::getShort(pad().StatData.InputSym), " Q");
    EXPECT_FALSE(pad().SpaceDue);
    EXPECT_EQ(pad().StatData.Count, 2);
}

TEST_F(KeyingLoopTest, CharactersWithoutAWordGapRunTogether) {
    // The 300 ms gap ends C but stays below MaxChar (675 ms), so Q follows without a blank.
    s.Gap(200);
    KeyC();
    s.Gap(300);
    KeyQ();
    s.Gap(300);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tCQ");
}

TEST_F(KeyingLoopTest, NoWordEndBeforeTheFirstKeyDown) {
    // Without any key-down no word can end, even after silence far longer than MaxChar.
    s.Gap(5000);
    EXPECT_FALSE(pad().SpaceDue);
}

TEST_F(KeyingLoopTest, AKeyDownStartsTransmittingAndTheBreakInTimeoutEndsIt) {
    // Choosing QRL first shows that transmitting sets the status back to QRV once break-in comes.
    s.pad->sbQRL->click();
    EXPECT_EQ(pad().StationStatus, "QRL");
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.BreakIn);
    EXPECT_TRUE(pad().sbBreakIn->isEnabled());
    // Timer1 stays stopped while the key is down, so a long mark can never trigger break-in
    // partway through.
    EXPECT_FALSE(pad().Timer1->isActive()) << "the break-in delay waits for the key-up";
    EXPECT_EQ(LampColour(), QColor(Qt::white));

    s.downArrow.down = false;
    s.pad->Loop.Pass();
    EXPECT_TRUE(pad().Timer1->isActive());
    EXPECT_EQ(LampColour(), QColor(Qt::black));

    // Text in Panel5 is set so that its clearing by the break-in tick can be checked.
    pad().Panel5->setText("Collision!");
    pad().Button1Click(); // the break-in timer's tick
    EXPECT_TRUE(pad().StatData.BreakIn);
    EXPECT_FALSE(pad().sbBreakIn->isEnabled());
    EXPECT_TRUE(pad().Panel5->text().isEmpty());
    // The tick sets the timer's interval back to the break-in slider's value.
    EXPECT_EQ(pad().Timer1->interval(), settings().tbBreakIn->value());
    EXPECT_EQ(pad().StationStatus, "QRV") << "the status goes back to QRV after transmitting";
    EXPECT_TRUE(pad().sbQRV->isChecked());
}

TEST_F(KeyingLoopTest, AHeldKeyStartsOneElementAndItsReleaseStoresTheMark) {
    s.downArrow.down = true;
    // Fifty held passes time a mark of 50 ms, yet the tone is written only once, at the key-down.
    for (int i = 0; i < 50; ++i)
        s.pad->Loop.Pass();
    EXPECT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(pad().StatData.num, 1) << "only the space before the mark so far";
    s.downArrow.down = false;
    s.pad->Loop.Pass();
    EXPECT_EQ(pad().StatData.num, 2);
    EXPECT_EQ(pad().StatData.time_a[1], 50);
}

TEST_F(KeyingLoopTest, TheSidetoneIsALoopOfTenPeriodsStoppedAtTheKeyUp) {
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    ASSERT_EQ(s.wave.writes.size(), 1u);
    const auto& w = s.wave.writes[0];
    // The buffer length scales with the period: 11 samples a period at 1000 Hz, 110 at 100 Hz in
    // the low-pitch test, two bytes a sample, ten periods a buffer.
    EXPECT_EQ(w.bufferLength, 2u * 10 * 11) << "ten periods of the 1000 Hz tone";
    EXPECT_EQ(w.loops, cw::LOOPED_TONE_PASSES);
    EXPECT_EQ(w.flags & (cw::WHDR_BEGINLOOP | cw::WHDR_ENDLOOP), cw::WHDR_BEGINLOOP | cw::WHDR_ENDLOOP);
    EXPECT_EQ(w.samples[2], 4247) << "volume 15";

    s.downArrow.down = false;
    s.pad->Loop.Pass();
    EXPECT_EQ(s.wave.resetCalls, 1) << "the reset method stops the tone at once";
    EXPECT_TRUE(s.wave.queued.empty());
    // A second pass after the key-up finds nothing queued and must not reset the device again.
    s.pad->Loop.Pass();
    EXPECT_EQ(s.wave.resetCalls, 1) << "nothing queued, nothing reset";
}

TEST_F(KeyingLoopTest, TheLoopingMethodBreaksTheLoopInstead) {
    // With the looping method the key-up ends the tone's loop and never resets the device.
    pad().AudioMethod = cw::LOOP_AUDIO;
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    s.downArrow.down = false;
    s.pad->Loop.Pass();
    EXPECT_EQ(s.wave.breakLoopCalls, 1);
    EXPECT_EQ(s.wave.resetCalls, 0);
}

// At 100 Hz one pass of the looped tone lasts about 100 ms, longer than a fast element: key-downs
// come while earlier tones still finish their pass (this device finishes nothing by itself).
TEST_F(KeyingLoopTest, FastKeyingAtALowPitchEndsEveryToneAndNeverCloses) {
    pad().AudioMethod = cw::LOOP_AUDIO;
    pad().Status->Tone->setValue(100);
    s.Gap(300);
    // Four marks of 30 ms with 30 ms spaces: each key-down comes while the previous 100 Hz pass is
    // still playing.
    for (int i = 0; i < 4; ++i) {
        s.Key(30);
        s.Gap(30);
    }
    EXPECT_TRUE(s.messages.empty());
    EXPECT_FALSE(pad().StatData.Closing);
    ASSERT_EQ(s.wave.writes.size(), 4u) << "every key-down sounded";
    for (const auto& w : s.wave.writes) {
        EXPECT_EQ(w.bufferLength, 2u * 10 * 110);
        EXPECT_TRUE(w.loopEnded) << "each tone's loop was ended by its key-up";
    }
    // Only one of the four key-downs needed a reset to write its buffer; the others were written
    // without one.
    EXPECT_EQ(s.wave.resetCalls, 1) << "the third key-down found its buffer still queued";
}

TEST_F(KeyingLoopTest, WithoutAudioTheKeyIsTimedAndShownButNotSounded) {
    // With audio off nothing is written to the device, but marks are still timed and decoded.
    settings().cbAudio->setChecked(false);
    s.Gap(200);
    KeyC();
    s.Gap(300);
    EXPECT_TRUE(s.wave.writes.empty());
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tC");
}

TEST_F(KeyingLoopTest, AChangedVolumeIsHeardAtTheNextKeyDown) {
    // The volume is read when the tone is built, so a slider change appears in the next key-down's
    // samples (28316 here against 4247 at volume 15).
    pad().Status->Volume->setValue(100);
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    ASSERT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(s.wave.writes[0].samples[2], 28316);
}

TEST_F(KeyingLoopTest, TheKeyboardKeyIsNotPolledWhileAnotherControlHasTheFocus) {
    // The comment field takes the focus before the key goes down, so the held Down arrow is never
    // read.
    pad().eComment->setFocus();
    QApplication::processEvents();
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_TRUE(s.wave.writes.empty());
}

TEST_F(KeyingLoopTest, ATimingListLongerThanFiftyOneEntriesKeepsOverwritingTheLast) {
    // Thirty marks with 50 ms spaces, all below MaxInter, make one character of 61 entries
    // counting the leading space.
    for (int i = 0; i < 30; ++i) {
        s.Key(50);
        s.Gap(50);
    }
    // num stops at 50 and entry 50 is overwritten with each new element, so it ends holding the
    // last mark.
    EXPECT_EQ(pad().StatData.num, 50);
    EXPECT_EQ(pad().StatData.time_a[50], 50) << "the last mark";
}

TEST_F(KeyingLoopTest, AFailedSidetoneWriteWarnsAndCloses) {
    // The device write is made to fail with out of memory at the first key-down.
    s.wave.writeResult = cw::MMSYSERR_NOMEM;
    s.downArrow.down = true;
    s.pad->Loop.Pass();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Warning);
    EXPECT_EQ(s.messages[0].text, cw::MultimediaErrorText(cw::MMSYSERR_NOMEM));
    EXPECT_TRUE(pad().StatData.Closing);
    // Closing is only flagged: the window stays open until the loop has closed the device.
    EXPECT_TRUE(pad().isVisible()) << "the close waits for the loop to close the device";
}

// The same fixture under its own suite name for the key source tests.
class KeySourceTest : public KeyingLoopTest {};

TEST_F(KeySourceTest, MouseButtonsOnTheLampKeyTheStraightKey) {
    settings().rbMouse->setChecked(true);
    // With the mouse as the straight key, any button held on the lamp keys; the mark ends only
    // when no button is left held.
    pad().Panel2MouseDown(Qt::LeftButton | Qt::RightButton);
    s.pad->Loop.Pass();
    EXPECT_TRUE(pad().StatData.Sending);
    pad().Panel2MouseDown(Qt::RightButton); // one of two released
    s.pad->Loop.Pass();
    EXPECT_TRUE(pad().StatData.Sending);
    pad().Panel2MouseDown(Qt::NoButton);
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
}

// Mouse events handed to the window system with their event times, so that Qt itself decides
// which press is a double click, as it does for a real mouse.
void MouseOnLamp(cw::Tcwpad& pad, QEvent::Type type, Qt::MouseButtons held, Qt::MouseButton button,
                 int timestamp) {
    // The lamp's centre is mapped into the pad's coordinates, since the event is delivered to the
    // pad's window.
    QWindow* window = pad.windowHandle();
    const QPointF local = pad.Flasher->mapTo(&pad, pad.Flasher->rect().center());
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), held, button, type, Qt::NoModifier,
                        timestamp);
}

TEST_F(KeySourceTest, TwoQuickMouseDitsOnTheLampAreTwoElements) {
    settings().rbMouse->setChecked(true);
    s.Gap(300);
    // Qt decides double clicks from event times, so these stamps are kept well away from those
    // used elsewhere.
    const int t = 7'000'000; // event times of their own, far from those of other tests
    MouseOnLamp(pad(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, t);
    s.Gap(80);
    MouseOnLamp(pad(), QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, t + 80);
    s.Gap(170);
    // If the platform's double-click interval were 250 ms or less, the second press would not be a
    // double click and the test would not check what it sets out to.
    ASSERT_LT(250, QGuiApplication::styleHints()->mouseDoubleClickInterval())
        << "the second press must fall within the double-click interval";
    MouseOnLamp(pad(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, t + 250);
    s.Gap(80);
    MouseOnLamp(pad(), QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton, t + 330);
    s.Gap(300);
    // Two dits with 170 ms between them decode as I: the double click is not allowed to merge or
    // drop a press.
    EXPECT_EQ(s.PadText().right(1), "I");
    EXPECT_FALSE(pad().StatData.Sending);
}

TEST_F(KeySourceTest, JoystickButtonOneAloneKeys) {
    settings().rbJoystick->setChecked(true);
    // Buttons 1 and 2 held together give wButtons 3, which does not key; button 1 alone does.
    s.joystick.state.wButtons = 3;
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending) << "buttons 1 and 2 together do not key";
    s.joystick.state.wButtons = 1;
    s.pad->Loop.Pass();
    EXPECT_TRUE(pad().StatData.Sending);
}

TEST_F(KeySourceTest, AJoystickUnpluggedWithItsButtonHeldSwitchesToTheKeyboardWithOneMessage) {
    settings().rbJoystick->setChecked(true);
    s.joystick.state.wButtons = 1;
    s.pad->Loop.Pass();
    ASSERT_TRUE(pad().StatData.Sending);
    // The joystick is unplugged while its button still keys a mark.
    s.joystick.result = cw::JOYERR_UNPLUGGED;
    s.pad->Loop.Pass();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Morse Key (Joystick) Unplugged");
    EXPECT_TRUE(settings().rbKeyboard->isChecked());
    // The pass after the switch reads the keyboard, which is up, so the mark ends; no second
    // message follows and the station does not close.
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending) << "the keyboard, now the key, is up: the mark ends";
    EXPECT_EQ(s.messages.size(), 1u);
    EXPECT_FALSE(pad().StatData.Closing);
}

// A held key whose source can no longer be read ends its mark as a key-up: otherwise the
// looped tone plays on and RTS keeps a real transmitter keyed.
TEST_F(KeySourceTest, AMarkEndsWhenItsKeyCanNoLongerBeRead) {
    const struct {
        const char* name;
        std::function<void()> holdKey;
        std::function<void()> loseKey;
    } cases[] = {
        {"the pad loses the focus to another control", [this] { s.downArrow.down = true; },
         [this] { pad().eComment->setFocus(); }},
        {"another window becomes active", [this] { s.downArrow.down = true; },
         [this] {
             pad().Status->show();
             QApplication::setActiveWindow(pad().Status);
         }},
        {"the mouse on the lamp, another window becomes active",
         [this] {
             settings().rbMouse->setChecked(true);
             QTest::mousePress(pad().Flasher, Qt::LeftButton);
         },
         [this] {
             pad().Status->show();
             QApplication::setActiveWindow(pad().Status);
         }},
        {"the key source switched away from a joystick with button 1 held",
         [this] {
             settings().rbJoystick->setChecked(true);
             s.joystick.state.wButtons = 1;
         },
         [this] { settings().rbComport->setChecked(true); }},
    };
    // An open serial port makes every RTS change show up in rtsHistory, which the cases check.
    s.serial.open(1);
    pad().SerialOpen = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the pad focused, the keyboard as key source and 300 ms of silence,
        // so no state carries over from the case before.
        s.FocusPad();
        settings().rbKeyboard->setChecked(true);
        s.Gap(300);
        c.holdKey();
        s.pad->Loop.Pass();
        ASSERT_TRUE(pad().StatData.Sending);
        ASSERT_EQ(s.wave.queued.size(), 1u) << "the looped tone sounds";
        s.Gap(100);
        c.loseKey();
        QApplication::processEvents();
        s.pad->Loop.Pass();
        EXPECT_FALSE(pad().StatData.Sending);
        EXPECT_TRUE(s.wave.queued.empty()) << "the tone was stopped";
        // RTS raised is the idle level, so the last write being true means the transmitter is no
        // longer keyed.
        EXPECT_EQ(s.serial.rtsHistory.back(), true) << "RTS back at its idle level";
        EXPECT_EQ(LampColour(), QColor(Qt::black));
        // The mark was held through a 100 ms gap, so a stored t_on of at least 100 shows it was
        // ended and timed rather than dropped.
        EXPECT_GE(pad().StatData.t_on, 100) << "the mark was stored";
        pad().Status->hide();
        s.joystick.state.wButtons = 0;
        s.downArrow.down = false;
    }
    // The third case leaves the mouse button pressed on the lamp.
    QTest::mouseRelease(pad().Flasher, Qt::LeftButton);
}

TEST_F(KeySourceTest, PaddlesSwitchedAwayFromAJoystickWithAButtonHeldKeyNoMore) {
    settings().rbIambic->setChecked(true);
    settings().rbJoystick->setChecked(true);
    // With paddles, joystick button 1 is the dit paddle; a second of it held must give at least
    // three dits.
    s.joystick.state.wButtons = 1; // the dit paddle held
    s.Gap(1000);
    const std::size_t dits = s.wave.writes.size();
    ASSERT_GE(dits, 3u);
    settings().rbComport->setChecked(true);
    s.Gap(1000);
    // After the switch to the serial port, at most one more element may follow.
    EXPECT_LE(s.wave.writes.size(), dits + 1) << "at most the remembered element follows";
    EXPECT_FALSE(pad().StatData.Sending);
}

TEST_F(KeySourceTest, ANotConfiguredJoystickSaysToUseTheDownArrow) {
    settings().rbJoystick->setChecked(true);
    // A joystick that is not configured switches to the keyboard with a message naming the Down
    // arrow.
    s.joystick.result = cw::JOYERR_PARMS;
    s.pad->Loop.Pass();
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Joystick port not configured, Use DOWN arrow key for Morse");
    EXPECT_TRUE(settings().rbKeyboard->isChecked());
}

TEST_F(KeySourceTest, TheSerialKeyIsDsrAndRtsFollowsTheKey) {
    s.serial.open(1);
    pad().SerialOpen = true;
    settings().rbComport->setChecked(true);
    // The history is cleared so only the RTS writes made by this key-down and key-up are checked.
    s.serial.rtsHistory.clear();
    s.serial.dsrLine = true;
    s.pad->Loop.Pass();
    EXPECT_TRUE(pad().StatData.Sending);
    s.serial.dsrLine = false;
    s.pad->Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(s.serial.rtsHistory, (std::vector<bool>{false, true})) << "keyed: dropped, idle: raised";
}

TEST_F(KeySourceTest, TheDownArrowNeverChangesAChannel) {
    int key = Qt::Key_Down;
    // The Down arrow is cleared to 0 so the channel box never acts on it; other keys such as Up
    // pass unchanged.
    pad().cbOVChannelsKeyDown(key);
    EXPECT_EQ(key, 0);
    key = Qt::Key_Up;
    pad().cbOVChannelsKeyDown(key);
    EXPECT_EQ(key, Qt::Key_Up);
}

} // namespace

TEST_F(KeyingLoopTest, AnIdleLoopWaitsForEventsAndPollsWhileTiming) {
    const cw::FakeClock& clock = s.clock;
    // Reports whether one pass blocked waiting for window events instead of sleeping a poll
    // interval; earlier waits and sleeps are cleared first.
    auto passWaits = [&] {
        s.waits.clear();
        s.clock.clearSleeps();
        pad().Loop.Pass();
        return !s.waits.empty();
    };
    EXPECT_TRUE(passWaits()) << "nothing keyed yet: the pass waits for window events";
    EXPECT_EQ(s.waits, std::vector<unsigned>{cw::IDLE_WAIT_MS});

    s.downArrow.down = true;
    // While a mark is timed the pass sleeps one poll interval instead of waiting, so the key-up is
    // seen within that interval.
    EXPECT_FALSE(passWaits()) << "a mark is being timed";
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>{pad().PollInterval});
    s.Gap(100);
    s.downArrow.down = false;
    EXPECT_FALSE(passWaits()) << "the character end is pending";
    // After MaxInter of silence the E is shown, but a word end is still pending until MaxChar, so
    // the pass keeps polling.
    s.Gap(pad().StatData.MaxInter);
    EXPECT_EQ(s.PadText().right(1), "E");
    EXPECT_FALSE(passWaits()) << "the word end is pending";
    s.Gap(pad().StatData.MaxChar);
    EXPECT_TRUE(pad().SpaceDue);
    // Once the word end is flagged nothing is pending, and idle passes wait again.
    EXPECT_TRUE(passWaits()) << "after the word end nothing is pending";

    settings().rbJoystick->setChecked(true);
    // A joystick can only be polled, so with it as the key source a pass never waits.
    EXPECT_FALSE(passWaits()) << "a joystick is polled";
}
