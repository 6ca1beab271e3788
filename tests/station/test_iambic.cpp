// The iambic keyer driven pass by pass with the fake clock and fake paddles (the mouse on the
// lamp, the joystick, the serial lines): element rhythm, squeezes, element memory, the planned
// timing list, the shaped writes, RTS and the lamp per element.
#include "pad_fixture.h"

#include "common/mmerrmsg.h"

#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

using namespace pad_testing;

namespace {

// Each test starts a station with the own call AB1CD, keyed by the mouse on the lamp in iambic
// mode with dit memory off, and only then starts the keying loop. Tests that want memory or
// another key change the settings afterwards. `start` is the clock reading taken after the loop
// has started.
class IambicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
        settings().rbMouse->setChecked(true);
        settings().rbIambic->setChecked(true);
        settings().cbDitMemory->setChecked(false);
        s.StartLoop();
        start = s.clock.now();
    }
    cw::Tcwpad& pad() { return *s.pad; }
    cw::TSettingsForm& settings() { return *s.pad->SettingsForm; }

    // Hold replaces the whole button state. NoButton releases both paddles, and LeftButton alone
    // releases a held dah. The tests use Left as the dit paddle and Right as the dah paddle.
    void Hold(Qt::MouseButtons buttons) { pad().Panel2MouseDown(buttons); }
    // Passes until the clock has moved ms on.
    void Run(std::uint32_t ms) { s.PassUntil(s.clock.now() + ms); }

    // Returns the first num entries of time_a: the planned list for the character in progress. A
    // negative entry is a wait or space and a positive one is a mark. The list is empty again once
    // the character has ended.
    std::vector<std::int32_t> TimingList() const {
        const cw::Stat_Data& st = s.pad->StatData;
        return std::vector<std::int32_t>(st.time_a.begin(), st.time_a.begin() + st.num);
    }
    // Halves each write's byte length, the form in which the tests give sample counts, for example
    // 1102 for a 100 ms dit.
    std::vector<std::uint32_t> WrittenSamples() const {
        std::vector<std::uint32_t> n;
        for (const auto& w : s.wave.writes)
            n.push_back(w.bufferLength / 2);
        return n;
    }
    // The lamp's colour is the Flasher's window palette colour. The tests expect white while an
    // element sounds and black after it.
    QColor Lamp() const { return s.pad->Flasher->palette().color(QPalette::Window); }

    PadStation s;
    std::uint32_t start = 0;
};

// A 100 ms dit plus a 100 ms space repeats every 200 ms. A paddle held from +50 to +500 therefore
// gives dits at +50, +250 and +450, and the list opens with -50 for the wait before the first one.
TEST_F(IambicTest, AHeldDitPaddleSendsADitEveryTwoDits) {
    Run(50);
    Hold(Qt::LeftButton);
    Run(450); // dits start at +50, +250, +450
    Hold(Qt::NoButton);
    Run(5);
    EXPECT_EQ(TimingList(), (std::vector<std::int32_t>{-50, 100, -100, 100, -100, 100}));
    EXPECT_EQ(WrittenSamples(), (std::vector<std::uint32_t>{1102, 1102, 1102}));
    for (const auto& w : s.wave.writes) {
        EXPECT_EQ(w.loops, 1u);
        EXPECT_EQ(w.flags & (cw::WHDR_BEGINLOOP | cw::WHDR_ENDLOOP), 0u) << "an element plays once";
    }
}

// A 300 ms dah plus a 100 ms space makes a 400 ms cycle. The paddle is held from the first pass,
// so the list opens with a zero wait.
TEST_F(IambicTest, AHeldDahPaddleSendsADahEveryDahAndDit) {
    Hold(Qt::RightButton);
    Run(801); // dahs at +0, +400, +800
    Hold(Qt::NoButton);
    EXPECT_EQ(TimingList(), (std::vector<std::int32_t>{0, 300, -100, 300, -100, 300}));
    EXPECT_EQ(WrittenSamples(), (std::vector<std::uint32_t>{3308, 3308, 3308}));
}

// The paddle is let go after 10 ms, yet the dit still lasts its full 100 ms. Sending is still true
// at +100 and false by +102.
TEST_F(IambicTest, TheTimingListHoldsThePlannedDitEvenWhenThePaddleIsLetGoEarly) {
    Hold(Qt::LeftButton);
    Run(10);
    Hold(Qt::NoButton);
    Run(90);
    EXPECT_TRUE(pad().StatData.Sending) << "the element sounds until its planned end";
    Run(2);
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(TimingList(), (std::vector<std::int32_t>{0, 100}));
}

// Both buttons held for about two elements, then released: dit (squeezes after the loop start
// begin with a dit), dah; with memory, the dit squeezed during the dah follows it.
struct SqueezeCase {
    // Whether the dit memory checkbox is ticked.
    bool memory;
    const char* decoded;
    // The expected outgoing Morse record, starting with the wait before the first element.
    std::vector<std::int32_t> timing;
};

class SqueezeTest : public IambicTest, public ::testing::WithParamInterface<SqueezeCase> {};

// Holding both paddles from +50 for 250 ms covers the dit (+50 to +150), its space and the start
// of the dah at +250, so the list holds four entries at release. After the following 1000 ms the
// character has been decoded.
TEST_P(SqueezeTest, ASqueezeAlternatesStartingWithADit) {
    settings().cbDitMemory->setChecked(GetParam().memory);
    Run(50);
    Hold(Qt::LeftButton | Qt::RightButton);
    Run(250);
    Hold(Qt::NoButton);
    EXPECT_EQ(TimingList().size(), 4u);
    Run(1000);
    EXPECT_EQ(cw::getShort(pad().StatData.InputSym), GetParam().decoded);
    EXPECT_EQ(pad().TxCwData.MorseIdx, static_cast<int>(GetParam().timing.size()));
    const std::vector<std::int32_t> sent(pad().TxCwData.Morse.begin(),
                                         pad().TxCwData.Morse.begin() + GetParam().timing.size());
    EXPECT_EQ(sent, GetParam().timing);
}

INSTANTIATE_TEST_SUITE_P(Memory, SqueezeTest,
                         ::testing::Values(SqueezeCase{false, "A", {-50, 100, -100, 300}},
                                           SqueezeCase{true, "R", {-50, 100, -100, 300, -100, 100}}));

// The dah is pressed at +70, while the dit that began at +50 sounds, and released at +90, before
// that dit ends. Only the memory keeps it, giving dit dah, which decodes to A.
TEST_F(IambicTest, WithMemoryADahPressedDuringADitFollowsIt) {
    settings().cbDitMemory->setChecked(true);
    Run(50);
    Hold(Qt::LeftButton);
    Run(20);
    Hold(Qt::RightButton); // dah tapped while the dit sounds
    Run(20);
    Hold(Qt::NoButton);
    Run(800);
    EXPECT_EQ(TimingList().size(), 0u) << "the character has ended";
    EXPECT_EQ(cw::getShort(pad().StatData.InputSym), "A");
}

struct SamplesCase {
    int ditMs;
    std::uint32_t samples;
};

class ShapedWriteTest : public IambicTest, public ::testing::WithParamInterface<SamplesCase> {};

// One pass with the dit paddle held makes exactly one write. The expected counts are 1102 for 100
// ms, 276 for 25 ms and 200 for 15 ms; the last is not in proportion to the other two.
TEST_P(ShapedWriteTest, ADitAsksTheShapedWriteForItsSamples) {
    settings().tbDit->setValue(GetParam().ditMs);
    Hold(Qt::LeftButton);
    pad().Loop.Pass();
    ASSERT_EQ(s.wave.writes.size(), 1u);
    EXPECT_EQ(s.wave.writes[0].bufferLength, 2 * GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShapedWriteTest,
                         ::testing::Values(SamplesCase{100, 1102}, SamplesCase{25, 276}, SamplesCase{15, 200}));

// Two dits fall within 201 ms, and both are written with the sidetone box unticked.
TEST_F(IambicTest, ElementsSoundWithoutTheSidetoneSetting) {
    settings().cbAudio->setChecked(false);
    Hold(Qt::LeftButton);
    Run(201);
    EXPECT_EQ(s.wave.writes.size(), 2u);
}

// The CTS line acts as the dah paddle and DSR as the dit paddle. The break-in timer is started
// only after the element ends, not when it starts.
TEST_F(IambicTest, RtsAndTheLampFollowEachElement) {
    s.serial.open(1);
    pad().SerialOpen = true;
    settings().rbComport->setChecked(true);
    settings().cbFlashingLight->setChecked(true);
    s.serial.rtsHistory.clear();
    s.serial.ctsLine = true; // the dah paddle
    pad().Loop.Pass();
    EXPECT_EQ(Lamp(), QColor(Qt::white));
    EXPECT_TRUE(pad().sbBreakIn->isEnabled());
    EXPECT_FALSE(pad().Timer1->isActive()) << "the break-in delay waits for the element's end";
    s.serial.ctsLine = false;
    Run(300);
    EXPECT_TRUE(pad().StatData.Sending);
    Run(2);
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(Lamp(), QColor(Qt::black));
    EXPECT_TRUE(pad().Timer1->isActive());
    s.serial.dsrLine = true; // the dit paddle, after the dah's space
    Run(200);
    std::vector<bool> levels = s.serial.rtsHistory;
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end()); // idle passes repeat it
    EXPECT_EQ(levels, (std::vector<bool>{false, true, false, true})) << "keyed: dropped, idle: raised";
    EXPECT_EQ(TimingList(), (std::vector<std::int32_t>{0, 300, -100, 100}));
}

// In the first pass the joystick read reports unplugged. That gives one message and no element,
// even though the mouse is also held. In the second pass buttons 3 means both paddles.
TEST_F(IambicTest, JoystickButtonsArePaddlesAndAFailedReadStartsNothing) {
    settings().rbJoystick->setChecked(true);
    s.joystick.state.wButtons = 2; // dah paddle
    pad().MouseLeft = true;        // the mouse on the lamp is a paddle as well
    s.joystick.result = cw::JOYERR_UNPLUGGED;
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending) << "no element from the mouse in the failed pass";
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].text, "Morse Key (Joystick) Unplugged");
    EXPECT_TRUE(s.wave.writes.empty());

    settings().rbJoystick->setChecked(true);
    settings().rbIambic->setChecked(true);
    pad().MouseLeft = false;
    s.joystick.result = cw::JOYERR_NOERROR;
    s.joystick.state.wButtons = 3; // both: the squeeze begins with a dit
    pad().Loop.Pass();
    EXPECT_TRUE(pad().StatData.SendDit);
    EXPECT_EQ(WrittenSamples(), (std::vector<std::uint32_t>{1102}));
}

// The clock is set 150 ms before 2^31 and before 2^32, so the three dits span each wrap. The loop
// is restarted for each run.
TEST_F(IambicTest, TheKeyerKeepsWorkingAcrossTheClocksWraps) {
    for (std::uint32_t at : {0x80000000u - 150, 0u - 150}) {
        s.clock.set(at);
        ASSERT_TRUE(pad().Loop.Start());
        Hold(Qt::LeftButton);
        Run(401);
        Hold(Qt::NoButton);
        EXPECT_EQ(TimingList(), (std::vector<std::int32_t>{0, 100, -100, 100, -100, 100})) << at;
        Run(1000);
    }
}

// The two looped tone writes leave both buffers queued. The dit press then makes one reset of the
// wave output, with no message and no closing, and writes the dit as the third buffer.
TEST_F(IambicTest, AStillQueuedBufferIsResetInsteadOfClosingTheStation) {
    // A straight-key tone left looping on both buffers.
    ASSERT_EQ(pad().Pcm.WriteLoopedTone(pad().TransmitToneRebuild()), 0);
    ASSERT_EQ(pad().Pcm.WriteLoopedTone(pad().TransmitToneRebuild()), 0);
    Hold(Qt::LeftButton);
    pad().Loop.Pass();
    EXPECT_EQ(s.wave.resetCalls, 1);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_FALSE(pad().StatData.Closing);
    ASSERT_EQ(s.wave.writes.size(), 3u);
    EXPECT_EQ(s.wave.writes.back().bufferLength, 2 * 1102u);
    EXPECT_EQ(s.wave.queued.size(), 1u) << "only the dit is left to play";
}

// The dah is ended 50 ms into its 300 ms. Sending goes false, the lamp turns black and no tone
// stays queued.
TEST_F(IambicTest, AnElementSoundingBeforeADialogEndsAsAKeyUp) {
    settings().cbFlashingLight->setChecked(true);
    Hold(Qt::RightButton);
    pad().Loop.Pass();
    Run(50);
    pad().Loop.EndSoundingElement();
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(Lamp(), QColor(Qt::black));
    EXPECT_TRUE(s.wave.queued.empty()) << "no tone left on behind the dialog";
}

} // namespace
