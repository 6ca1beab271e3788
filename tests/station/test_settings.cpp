// The settings window with real widgets (offscreen), a real configuration store and the real
// decoder: the key-input and keyer rules, the serial key port, the audio method, the speed and
// timing slider rules, the order of storing and restoring, and the Down-arrow guard.
#include "settings_fake_host.h"

#include "common/cwconst.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::StationWindows;
using testing_support::TakeInHand;

// Memo1 shows one of these help texts, depending on whether the mouse or the keyboard is the key
// input. The tests compare the texts exactly.
const QString kMouseHelp =
    QStringLiteral("To use the Mouse as a morse key place the CURSOR in the Flasher box then press a button");
const QString kKeyboardHelp =
    QStringLiteral("To use the Keyboard (Down Arrow) as a Morse Key, the main Dalvo window must have focus.");

// The stored settings, in the order the window stores them.
const char* const kStoredControls[] = {"rbIambic",
                                       "cbDitMemory",
                                       "rbKeyboard",
                                       "rbManual",
                                       "rbJoystick",
                                       "rbComport",
                                       "seComport",
                                       "tbSpeed",
                                       "cbFlashingLight",
                                       "cbAudio",
                                       "rbAutoTranslation",
                                       "tbDit",
                                       "tbDah",
                                       "tbInter",
                                       "tbChar",
                                       "tbAverage",
                                       "tbBreakIn",
                                       "cbRxFlashingLight",
                                       "cbRxAudio",
                                       "tbRxSpeed",
                                       "tbRxTone",
                                       "cbIncomingText",
                                       "tbTranslationSpeed",
                                       "rbLoop",
                                       "rbReset",
                                       "cbTranslateMorse",
                                       "rbWordSend",
                                       "rbOrvanta",
                                       "cbSendText",
                                       "rbManualSend",
                                       "rbMouse",
                                       "cbLockSpeed",
                                       "cbReverseRTS"};

// StationWindows builds the settings window together with its host, whose counters (pollInterval,
// openAttempts, clearCalls and the rest) record what the window's handlers did. Store adds a
// configuration line for LoadSettings to read, and slider finds a slider by object name.
class SettingsTest : public ::testing::Test {
  protected:
    cw::TSettingsForm& form() { return *w.settings; }
    testing_support::FakeSettingsHost& host() { return w.host; }
    void Store(const char* key, const char* value) {
        host().config.AddItem(QString::fromLatin1(key), QString::fromLatin1(value));
    }
    QSlider* slider(const char* name) { return form().findChild<QSlider*>(QString::fromLatin1(name)); }

    StationWindows w;
};

// --- Design values ------------------------------------------------------------------------------

TEST_F(SettingsTest, ControlsCarryTheirConfigurationNames) {
    // The configuration keys are the controls' object names, as
    // StoresThePositionThenEverySettingInOrder shows. A renamed control would no longer be stored
    // or restored.
    EXPECT_EQ(form().objectName(), "SettingsForm");
    for (const char* name : kStoredControls) {
        EXPECT_NE(form().findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(form().tbDit->objectName(), "tbDit");
    EXPECT_EQ(form().SpeedPanel->objectName(), "SpeedPanel");
    EXPECT_EQ(form().cbLockSpeed->text(), "Lock ");
    EXPECT_EQ(form().windowTitle(), "DALVO Configuration");
}

// The positions a fresh window starts with. pollInterval still at -1 shows that building the
// window ran no input handler.
TEST_F(SettingsTest, DesignValues) {
    const std::map<const char*, int> positions{{"tbSpeed", 12},     {"tbDit", 25},
                                               {"tbDah", 1},        {"tbInter", 1},
                                               {"tbChar", 1},       {"tbAverage", 20},
                                               {"tbBreakIn", 1500}, {"tbRxSpeed", 100},
                                               {"tbRxTone", 1000},  {"tbTranslationSpeed", 12}};
    for (const auto& [name, value] : positions)
        EXPECT_EQ(slider(name)->value(), value) << name;
    EXPECT_TRUE(form().rbManual->isChecked());
    EXPECT_TRUE(form().rbKeyboard->isChecked());
    EXPECT_TRUE(form().rbReset->isChecked());
    EXPECT_TRUE(form().rbManualSend->isChecked());
    EXPECT_TRUE(form().cbDitMemory->isChecked());
    EXPECT_FALSE(form().cbDitMemory->isEnabled());
    EXPECT_TRUE(form().rbIambic->isEnabled());
    EXPECT_FALSE(form().cbIncomingText->isChecked());
    EXPECT_EQ(form().seComport->value(), 1);
    EXPECT_EQ(form().Memo1->toPlainText(), kKeyboardHelp);
    EXPECT_EQ(host().pollInterval, -1); // building the window runs no handler
}

// Each value panel shows its slider's value from the start. The playback panel adds a percent
// sign.
TEST_F(SettingsTest, ValuePanelsShowTheirSlidersFromTheStart) {
    EXPECT_EQ(form().pPlaybackSpeed->text(), "100%");
    EXPECT_EQ(form().pRxTone->text(), "1000");
    EXPECT_EQ(form().TranslationPanel->text(), "12");
    EXPECT_EQ(form().SpeedPanel->text(), "12");
    EXPECT_EQ(form().BreakInPanel->text(), "1500");
}

// --- Key inputs and keyer -----------------------------------------------------------------------

TEST_F(SettingsTest, IambicWithKeyboardSwitchesToMouseUntilManual) {
    // Choosing iambic while the keyboard is the input moves the input to the mouse and enables dit
    // memory. Choosing manual again gives the keyboard back and disables dit memory.
    form().rbIambic->setChecked(true);
    EXPECT_TRUE(form().rbMouse->isChecked());
    EXPECT_EQ(form().Memo1->toPlainText(), kMouseHelp);
    EXPECT_FALSE(form().rbKeyboard->isEnabled());
    EXPECT_TRUE(form().cbDitMemory->isEnabled());

    form().rbManual->setChecked(true);
    EXPECT_TRUE(form().rbKeyboard->isEnabled());
    EXPECT_FALSE(form().cbDitMemory->isEnabled());
}

// The keyboard keys only as a straight key: choosing it checks manual and disables iambic. The
// joystick sets polling to 1 and enables iambic again.
TEST_F(SettingsTest, KeyboardAlwaysKeysAsAStraightKey) {
    form().rbJoystick->setChecked(true);
    EXPECT_EQ(host().pollInterval, 1);
    form().rbIambic->setChecked(true);
    form().rbKeyboard->setChecked(true);
    EXPECT_TRUE(form().rbManual->isChecked());
    EXPECT_FALSE(form().rbIambic->isEnabled());
    EXPECT_EQ(form().Memo1->toPlainText(), kKeyboardHelp);

    form().rbJoystick->setChecked(true);
    EXPECT_TRUE(form().rbIambic->isEnabled());
}

TEST_F(SettingsTest, AudioMethodFollowsTheRadioButtons) {
    form().rbLoop->setChecked(true);
    EXPECT_EQ(host().audioMethod, cw::LOOP_AUDIO);
    form().rbReset->setChecked(true);
    EXPECT_EQ(host().audioMethod, cw::RESET_AUDIO);
}

// --- Serial key port ----------------------------------------------------------------------------

TEST_F(SettingsTest, MissingSerialPortFallsBackToTheKeyboardSilently) {
    // With no port 1 present, the one open attempt fails. The input falls back to the keyboard
    // with polling at 1.
    form().rbMouse->setChecked(true);
    form().rbComport->setChecked(true);
    EXPECT_EQ(host().openAttempts, std::vector<int>{1});
    EXPECT_FALSE(host().serialOpen);
    EXPECT_TRUE(form().rbKeyboard->isChecked());
    EXPECT_EQ(host().pollInterval, 1);
}

// With cbReverseRTS checked, the port's idle RTS level is false. An unreversed port gets true, as
// StoredSerialKeyOpensOnceOnItsStoredNumber shows. An open port polls at 10.
TEST_F(SettingsTest, OpenedPortTakesTheIdleRtsLevelAndSlowerPolling) {
    host().existingPorts = {2};
    form().seComport->setValue(2);
    form().cbReverseRTS->setChecked(true);
    form().rbComport->setChecked(true);
    EXPECT_TRUE(host().serialOpen);
    EXPECT_EQ(host().pollInterval, 10);
    EXPECT_EQ(host().rtsLevels, std::vector<bool>{false}); // reversed: idle is dropped
}

// When RTS cannot be set, the port is closed again and the input falls back to the keyboard.
TEST_F(SettingsTest, PortWhoseRtsCannotBeSetIsClosedAgain) {
    host().existingPorts = {1};
    host().rtsFails = true;
    form().rbMouse->setChecked(true);
    form().rbComport->setChecked(true);
    EXPECT_FALSE(host().serialOpen);
    EXPECT_FALSE(host().portOpen);
    EXPECT_TRUE(form().rbKeyboard->isChecked());
}

// Switching to the keyboard leaves the port open. Choosing the serial key again opens nothing new
// and keeps polling at 1.
TEST_F(SettingsTest, OtherInputsLeaveThePortOpen) {
    host().existingPorts = {1};
    form().rbComport->setChecked(true);
    form().rbKeyboard->setChecked(true);
    EXPECT_TRUE(host().portOpen);
    EXPECT_EQ(host().pollInterval, 1);
    form().rbComport->setChecked(true);
    EXPECT_EQ(host().openAttempts.size(), 1u);
    EXPECT_EQ(host().pollInterval, 1);
}

// A new port number reopens only a port that is already open. Moving to 6, which does not exist,
// closes the port and falls back to the keyboard.
TEST_F(SettingsTest, PortNumberChangeReopensOnlyAnOpenPort) {
    form().seComport->setValue(4);
    EXPECT_TRUE(host().openAttempts.empty());

    host().existingPorts = {4, 5};
    form().rbComport->setChecked(true);
    form().seComport->setValue(5);
    EXPECT_EQ(host().openAttempts, (std::vector<int>{4, 5}));
    EXPECT_TRUE(host().serialOpen);

    form().seComport->setValue(6);
    EXPECT_FALSE(host().serialOpen);
    EXPECT_TRUE(form().rbKeyboard->isChecked());
}

// --- Speed and timing sliders -------------------------------------------------------------------

struct ResetCase {
    // The speed set before clicking Advanced, with the dit and dah expected after the reset.
    int wpm, dit, dah;
};

class ResetTest : public SettingsTest, public ::testing::WithParamInterface<ResetCase> {};

// The reset gives dit = 1200 / wpm and dah = 3600 / wpm, each rounded. At 7 wpm that is 171.43 →
// 171 and 514.29 → 514. It must clear once and calculate once.
TEST_P(ResetTest, DitAndDahFromTheSpeed) {
    form().tbSpeed->setValue(GetParam().wpm);
    form().AdvancedBtn->click();
    EXPECT_EQ(form().tbDit->value(), GetParam().dit);
    EXPECT_EQ(form().tbDah->value(), GetParam().dah);
    EXPECT_EQ(form().DitPanel->text(), QString::number(GetParam().dit));
    EXPECT_EQ(host().clearCalls, 1);
    EXPECT_EQ(host().calculateCalls, 1);
}

// 32 wpm: 37.5 goes to the even 38, the dah's 112.5 is just above the half in extended precision.
INSTANTIATE_TEST_SUITE_P(Table, ResetTest,
                         ::testing::Values(ResetCase{5, 240, 720}, ResetCase{7, 171, 514},
                                           ResetCase{12, 100, 300}, ResetCase{20, 60, 180},
                                           ResetCase{32, 38, 113}, ResetCase{50, 24, 72}));

// A speed change made by hand resets dit to 60 and dah to 180. The averaging from empty rings then
// sets the gap to 1.5 × 60 = 90 and the character gap to 4.5 × 60 = 270.
TEST_F(SettingsTest, MovingTheSpeedResetsTheTimings) {
    ASSERT_TRUE(TakeInHand(form().tbSpeed));
    form().tbSpeed->setValue(20);
    EXPECT_EQ(form().SpeedPanel->text(), "20");
    EXPECT_EQ(form().tbDit->value(), 60);
    EXPECT_EQ(form().tbDah->value(), 180);
    EXPECT_EQ(host().calculateCalls, 1);
    EXPECT_EQ(form().tbInter->value(), 90); // the averaging followed, from empty rings
    EXPECT_EQ(form().tbChar->value(), 270);
}

// Moves made by the program apply no rule: a dit of 200 stays above half the dah of 300, the speed
// stays 12, and nothing is cleared.
TEST_F(SettingsTest, ProgramMovesOnlyShowTheValue) {
    form().tbDah->setValue(300);
    form().tbDit->setValue(200); // beyond half the dah, but nobody holds the slider
    EXPECT_EQ(form().tbDit->value(), 200);
    EXPECT_EQ(form().DitPanel->text(), "200");
    EXPECT_EQ(form().tbSpeed->value(), 12);
    EXPECT_EQ(host().clearCalls, 0);
}

// A slider taken in hand and moved, after the others were set by the program.
struct RuleCase {
    // A label for failure messages.
    const char* what;
    // The positions the program gives dit, dah, gap and character gap before the move.
    int dit, dah, inter, chr;
    const char* moved;
    // The slider is set to from by the program, then moved to to while in hand.
    int from, to;
    // Where the moved slider ends after the rules.
    int ends;
    int speed; // 40 when the speed was left alone
};

class SliderRuleTest : public SettingsTest, public ::testing::WithParamInterface<RuleCase> {};

// The speed is set to 40 last, by the program, so any other final speed comes from the moved
// slider's rules. clearCalls is 1 exactly when the speed changed.
TEST_P(SliderRuleTest, KeepsTheTimingsInProportion) {
    const RuleCase& c = GetParam();
    form().tbDit->setValue(c.dit);
    form().tbDah->setValue(c.dah);
    form().tbInter->setValue(c.inter);
    form().tbChar->setValue(c.chr);
    form().tbSpeed->setValue(40);
    QSlider* moved = slider(c.moved);
    moved->setValue(c.from);
    ASSERT_TRUE(TakeInHand(moved));
    moved->setValue(c.to);
    EXPECT_EQ(moved->value(), c.ends) << c.what;
    EXPECT_EQ(form().tbSpeed->value(), c.speed) << c.what;
    EXPECT_EQ(host().clearCalls, c.speed == 40 ? 0 : 1) << c.what;
}

// Worked rules: a dit moved to 160 is held at half the dah, 300 / 2 = 150, and with dah 303 the
// half 151.5 rounds up to 152. A dah moved to 150 is held at twice the dit, 200. A gap moved below
// 0.8 dit ends at 80, or at 79 from 79.2 for dit 99. The speed is held between 5 and 50.
INSTANTIATE_TEST_SUITE_P(
    Table, SliderRuleTest,
    ::testing::Values(
        RuleCase{"dit above half of dah 300", 100, 300, 100, 300, "tbDit", 100, 160, 150, 40},
        RuleCase{"dit with dah 301 rounds down", 100, 301, 100, 300, "tbDit", 100, 160, 150, 12},
        RuleCase{"dit with dah 303 rounds up", 100, 303, 100, 300, "tbDit", 100, 160, 152, 40},
        RuleCase{"dah below twice the dit", 100, 300, 100, 300, "tbDah", 300, 150, 200, 14},
        RuleCase{"gap below 0.8 dit", 100, 300, 100, 300, "tbInter", 100, 50, 80, 13},
        RuleCase{"gap below 0.8 x 99 rounds down", 99, 300, 100, 300, "tbInter", 100, 50, 79, 40},
        RuleCase{"character gap with gap 1", 100, 300, 1, 300, "tbChar", 10, 1, 2, 40},
        RuleCase{"character gap with gap 3", 100, 300, 3, 300, "tbChar", 10, 1, 8, 26},
        RuleCase{"character gap beyond its range", 100, 300, 401, 300, "tbChar", 1000, 500, 1000, 40},
        // The speed formula itself.
        RuleCase{"13 wpm", 100, 301, 100, 300, "tbDah", 301, 300, 300, 13},
        RuleCase{"12.5 is just below the half", 105, 316, 100, 300, "tbDah", 316, 315, 315, 12},
        RuleCase{"long timings held at 5", 375, 749, 1000, 1000, "tbDah", 749, 750, 750, 5},
        RuleCase{"short timings held at 50", 15, 31, 12, 30, "tbDah", 31, 30, 30, 50}));

// An averaged dit of 200 still meets the half-dah rule when the dit slider is in hand, so it ends
// at 150.
TEST_F(SettingsTest, AveragingAppliesTheRuleToTheSliderInHand) {
    form().tbDah->setValue(300);
    form().tbDit->setValue(100);
    ASSERT_TRUE(TakeInHand(form().tbDit));
    host().stat.TX_dit[1] = 200;
    host().CalculateAVG();
    EXPECT_EQ(form().tbDit->value(), 150);
}

// The dah is set to 750 first so that the half-dah rule leaves the dit room to move. A Right key
// then visibly changes the dit, while Down, the keyboard Morse key, must change neither the slider
// nor the checked radio button.
TEST_F(SettingsTest, DownArrowMovesNoSliderAndNoRadioButton) {
    form().tbDah->setValue(750);
    ASSERT_TRUE(TakeInHand(form().tbDit));
    QTest::keyClick(form().tbDit, Qt::Key_Down);
    EXPECT_EQ(form().tbDit->value(), 25);
    QTest::keyClick(form().tbDit, Qt::Key_Right); // other keys act as usual
    EXPECT_NE(form().tbDit->value(), 25);

    form().rbIambic->setChecked(true);
    ASSERT_TRUE(TakeInHand(form().rbIambic));
    QTest::keyClick(form().rbIambic, Qt::Key_Down);
    EXPECT_TRUE(form().rbIambic->isChecked());
}

// Closing the window stores every setting into the configuration. Showing it again restores them.
TEST_F(SettingsTest, HidingStoresTheSettings) {
    form().show();
    form().tbBreakIn->setValue(2500);
    form().close();
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(host().config.Value("tbBreakIn"), "2500");
    form().show();
    EXPECT_EQ(form().tbBreakIn->value(), 2500);
}

// --- Store and restore --------------------------------------------------------------------------

TEST_F(SettingsTest, StoresThePositionThenEverySettingInOrder) {
    // Show is called first so the window has a position. The four position keys come before the
    // controls, which follow in kStoredControls order.
    form().show(); // a window stores its place once it has one
    form().SaveSettings();
    std::vector<std::string> keys;
    for (const QString& line : host().config.Lines())
        keys.push_back(line.section('=', 0, 0).toStdString());
    std::vector<std::string> expected{"SettingsForm_POS_HEIGHT", "SettingsForm_POS_WIDTH",
                                      "SettingsForm_POS_LEFT", "SettingsForm_POS_TOP"};
    expected.insert(expected.end(), std::begin(kStoredControls), std::end(kStoredControls));
    EXPECT_EQ(keys, expected);
}

// Every control is moved off its design value, stored, then loaded into a fresh set of windows.
// Sliders are compared by value and buttons by checked state.
TEST_F(SettingsTest, RestoresWhatWasStored) {
    form().rbIambic->setChecked(true); // and so the mouse
    form().cbDitMemory->setChecked(false);
    form().tbSpeed->setValue(20);
    form().tbDit->setValue(70);
    form().tbDah->setValue(200);
    form().tbInter->setValue(80);
    form().tbChar->setValue(250);
    form().tbAverage->setValue(30);
    form().tbBreakIn->setValue(2500);
    form().tbRxSpeed->setValue(120);
    form().tbRxTone->setValue(800);
    form().tbTranslationSpeed->setValue(15);
    form().rbLoop->setChecked(true);
    form().rbWordSend->setChecked(true);
    for (QCheckBox* box : {form().cbFlashingLight, form().rbAutoTranslation, form().cbTranslateMorse}) {
        box->setChecked(false);
    }
    for (QCheckBox* box :
         {form().cbLockSpeed, form().cbReverseRTS, form().cbSendText, form().cbIncomingText}) {
        box->setChecked(true);
    }
    form().SaveSettings();

    StationWindows restored;
    // The new configuration is emptied, so only the copied lines are read.
    restored.host.config.ClearConfig();
    for (const QString& line : host().config.Lines()) {
        // section('=', 1) keeps every field from the first '=' on, so a value containing '='
        // survives the copy.
        restored.host.config.AddItem(line.section('=', 0, 0), line.section('=', 1));
    }
    restored.settings->LoadSettings();
    for (const char* name : kStoredControls) {
        const QString key = QString::fromLatin1(name);
        QWidget* before = form().findChild<QWidget*>(key);
        QWidget* after = restored.settings->findChild<QWidget*>(key);
        if (auto* s = qobject_cast<QSlider*>(before)) {
            EXPECT_EQ(qobject_cast<QSlider*>(after)->value(), s->value()) << name;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(before)) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(after)->isChecked(), b->isChecked()) << name;
        }
    }
    EXPECT_EQ(restored.settings->DitPanel->text(), "70");
    EXPECT_EQ(restored.settings->pPlaybackSpeed->text(), "120%");
    EXPECT_EQ(restored.settings->pRxTone->text(), "800");
    EXPECT_EQ(restored.settings->BreakInPanel->text(), "2500");
    EXPECT_TRUE(restored.settings->cbDitMemory->isEnabled());
    EXPECT_FALSE(restored.settings->rbKeyboard->isEnabled());
    EXPECT_EQ(restored.host.audioMethod, cw::LOOP_AUDIO);
}

struct StoredDahCase {
    const char* dah; // nullptr: no line
};

class DahFromSpeedTest : public SettingsTest, public ::testing::WithParamInterface<StoredDahCase> {};

// A stored dah of 1, -5 or none at all gives way to the dah from the stored speed: 3600 / 20 =
// 180.
TEST_P(DahFromSpeedTest, DahAtItsMinimumIsTakenFromTheSpeed) {
    Store("tbSpeed", "20");
    if (GetParam().dah)
        Store("tbDah", GetParam().dah);
    form().LoadSettings();
    EXPECT_EQ(form().tbDah->value(), 180);
}

INSTANTIATE_TEST_SUITE_P(Table, DahFromSpeedTest,
                         ::testing::Values(StoredDahCase{"1"}, StoredDahCase{"-5"}, StoredDahCase{nullptr}));

// The reset from the speed runs before the stored dit is applied. The stored 65 wins, while the
// gap keeps the reset's 1.5 × 60 = 90.
TEST_F(SettingsTest, LoadResetsFromTheSpeedBeforeRestoringTheTimings) {
    Store("tbSpeed", "20");
    Store("tbDit", "65");
    form().LoadSettings();
    EXPECT_EQ(host().clearCalls, 1);
    EXPECT_EQ(host().calculateCalls, 1);
    EXPECT_EQ(form().tbDit->value(), 65);
    EXPECT_EQ(form().DitPanel->text(), "65");
    EXPECT_EQ(form().tbInter->value(), 90); // from the reset at 20 wpm (dit 60)
    EXPECT_EQ(form().SpeedPanel->text(), "20");
    EXPECT_EQ(form().AveragePanel->text(), "20");
}

// Stored values equal to the design values run no handler: polling stays -1, the audio method
// stays 0, and iambic stays enabled.
TEST_F(SettingsTest, DesignValuesRestoredRunNoHandler) {
    Store("rbKeyboard", "1");
    Store("rbManual", "1");
    Store("rbReset", "1");
    form().LoadSettings();
    EXPECT_EQ(host().pollInterval, -1);
    EXPECT_EQ(host().audioMethod, 0);
    EXPECT_TRUE(form().rbIambic->isEnabled());
}

// The port opens once, on the stored 3 rather than the design 1. It is not reversed, so its idle
// RTS level is true.
TEST_F(SettingsTest, StoredSerialKeyOpensOnceOnItsStoredNumber) {
    host().existingPorts = {1, 3};
    Store("rbComport", "1");
    Store("seComport", "3");
    Store("rbKeyboard", "0");
    form().LoadSettings();
    EXPECT_EQ(host().openAttempts, std::vector<int>{3});
    EXPECT_TRUE(host().serialOpen);
    EXPECT_EQ(host().pollInterval, 10);
    EXPECT_EQ(host().rtsLevels, std::vector<bool>{true});
    EXPECT_TRUE(form().rbComport->isChecked());
}

// A stored serial key whose port is missing ends on the keyboard as a straight key, with iambic
// and dit memory disabled.
TEST_F(SettingsTest, StoredSerialKeyThatFailsEndsOnTheKeyboard) {
    Store("rbIambic", "1");
    Store("rbKeyboard", "0");
    Store("rbManual", "0");
    Store("rbJoystick", "0");
    Store("rbComport", "1");
    Store("seComport", "2");
    Store("rbMouse", "0");
    form().LoadSettings();
    EXPECT_EQ(host().openAttempts, std::vector<int>{2});
    EXPECT_FALSE(host().serialOpen);
    EXPECT_TRUE(form().rbKeyboard->isChecked());
    EXPECT_TRUE(form().rbManual->isChecked());
    EXPECT_FALSE(form().rbIambic->isEnabled());
    EXPECT_FALSE(form().cbDitMemory->isEnabled());
    EXPECT_EQ(host().pollInterval, 1);
}

// A stored serial key whose restore is cut short by a bad value still gets its port, on the
// number restored before the failure.
struct CutShortCase {
    // The configuration line whose value does not convert.
    const char* key;
    const char* value;
    // The port the single open attempt must use: 1 when seComport itself is unreadable, otherwise
    // the stored 3.
    int portOpened;
};

class SerialKeyCutShortTest : public SettingsTest, public ::testing::WithParamInterface<CutShortCase> {};

// LoadSettings still throws ConfigConversionError, but the serial key is set up first. The port is
// open with polling at 10.
TEST_P(SerialKeyCutShortTest, PortStillOpens) {
    host().existingPorts = {1, 3};
    Store("rbComport", "1");
    Store("seComport", "3");
    Store("rbKeyboard", "0");
    Store(GetParam().key, GetParam().value);
    EXPECT_THROW(form().LoadSettings(), cw::ConfigConversionError);
    EXPECT_EQ(host().openAttempts, std::vector<int>{GetParam().portOpened});
    EXPECT_TRUE(host().serialOpen);
    EXPECT_EQ(host().pollInterval, 10);
    EXPECT_TRUE(form().rbComport->isChecked());
    EXPECT_TRUE(form().rbIambic->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, SerialKeyCutShortTest,
                         ::testing::Values(CutShortCase{"seComport", "three", 1},
                                           CutShortCase{"SettingsForm_POS_LEFT", "left", 3}));

// The settings after an unreadable value still come back: a load cut short there would leave
// them at their design values, and the next store would write those over the user's.
TEST_F(SettingsTest, ValueThatDoesNotConvertLeavesOnlyItsOwnControl) {
    // Both unreadable values are reported together, one per line, in stored order. Every readable
    // setting is restored and tbSpeed keeps its earlier value.
    const int speedBefore = form().tbSpeed->value();
    Store("rbIambic", "1");
    Store("tbSpeed", "fast");
    Store("cbFlashingLight", "0");
    Store("tbBreakIn", "slow");
    Store("tbTranslationSpeed", "30");
    try {
        form().LoadSettings();
        ADD_FAILURE() << "the unreadable values are reported";
    } catch (const cw::ConfigConversionError& e) {
        EXPECT_STREQ(e.what(), "'fast' is not a valid integer value for tbSpeed\n"
                               "'slow' is not a valid integer value for tbBreakIn");
    }
    EXPECT_TRUE(form().rbIambic->isChecked());          // restored before it
    EXPECT_EQ(form().tbSpeed->value(), speedBefore);    // as it was
    EXPECT_FALSE(form().cbFlashingLight->isChecked());  // restored after it
    EXPECT_EQ(form().tbTranslationSpeed->value(), 30);  // and after the second one
    EXPECT_EQ(form().TranslationPanel->text(), "30");
}

} // namespace

// --- Across a restart -----------------------------------------------------------------------------

namespace {

// What the keying loop does to the decoder's state when it starts.
void StartKeyingLoop(cw::Stat_Data& stat) {
    // Sets the decoder's indexes and variance terms to 1 and clears its character count.
    stat.Inter_idx = stat.Dit_idx = stat.Dah_idx = stat.Char_idx = 1;
    stat.ditvar = stat.spcvar = 1;
    stat.Count = 0;
}

// A snapshot of the five timing sliders, so whole sets can be compared at once.
std::map<std::string, int> Timings(cw::TSettingsForm& f) {
    return {{"speed", f.tbSpeed->value()}, {"dit", f.tbDit->value()},   {"dah", f.tbDah->value()},
            {"inter", f.tbInter->value()}, {"char", f.tbChar->value()}};
}

} // namespace

// The settings come back from DALVO.CFG exactly as they were left; what changes them afterwards
// is the decoder's own rules, each pinned here: Reset keeps the dah of the dahs already keyed,
// the loop's first averaging sets the gaps from the dit while no gap has been keyed, and the
// speed follows the timings once a character is decoded.
TEST(SettingsRestartTest, ComeBackAsLeftThenFollowTheDecodersRules) {
    // The configuration file lives in a temporary folder, which is deleted when the test ends.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("DALVO.CFG");
    std::map<std::string, int> left;
    {
        StationWindows w;
        StartKeyingLoop(w.host.stat);
        // With a keyed dah of 299, the reset at 15 wpm keeps the dah at 299. It sets the dit to
        // 1200 / 15 = 80 and the character gap to 3 × 80 = 240.
        w.host.stat.TX_dah[1] = 299; // dahs keyed at 12 wpm
        w.settings->tbSpeed->setValue(15);
        w.settings->AdvancedBtn->click();
        left = Timings(*w.settings);
        EXPECT_EQ(left, (std::map<std::string, int>{
                            {"speed", 15}, {"dit", 80}, {"dah", 299}, {"inter", 80}, {"char", 240}}))
            << "Reset: the dah follows the dahs keyed";
        w.settings->show();
        w.settings->close(); // stores into the configuration
        // The first windows are destroyed at the closing brace. Only the file carries the settings
        // into the second set.
        w.host.config.SaveConfig(file);
    }
    StationWindows w;
    w.host.config.LoadConfig(file);
    w.settings->LoadSettings();
    EXPECT_EQ(Timings(*w.settings), left) << "restored exactly";

    StartKeyingLoop(w.host.stat);
    // With no gap keyed yet, the averaging sets the gap to 1.5 × 80 = 120 and the character gap to
    // 4.5 × 80 = 360.
    w.host.CalculateAVG();
    EXPECT_EQ(w.settings->tbInter->value(), 120) << "no gap keyed yet: 1.5 dit";
    EXPECT_EQ(w.settings->tbChar->value(), 360) << "4.5 dit";

    w.host.stat.Count = 1; // a character decoded
    // With one character decoded: 31 × 80 + 4 × 299 + 540 = 4216 ms, and 60000 / 4216 ≈ 14.2, so
    // the speed becomes 14.
    cw::CalculateWPM(w.host.stat, 1000, 0, *w.settings);
    EXPECT_EQ(w.settings->tbSpeed->value(), 14) << "60 / (31 x 80 + 4 x 299 + 540) ms";
}
