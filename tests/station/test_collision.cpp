// A collision over the real link: a peer keeps sending keyed records while the user keys. The
// records hold off new key-downs for a moment, never the key-up, and a stream of them cannot
// hold the key for longer than one pause. The keying loop runs pass by pass on the fake clock.
#include "link_fixture.h"

#include "platform/clock.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace link_testing;

namespace {

constexpr std::uint32_t PEER_INTERVAL_MS = 200;

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.StartLinked();
        s.Connect();
        s.peer.Take(4);
        s.FocusPad();
        ASSERT_TRUE(pad().PadKeyFocused());
        s.serial.open(1);
        pad().SerialOpen = true;
        pad().SetRTSIdle();
        // The break-in timer ticks on real time: keep its timeout out of these fake-clock passes.
        pad().SettingsForm->tbBreakIn->setValue(10000);
        pad().Timer1->setInterval(10000);
    }
    cw::Tcwpad& pad() { return *s.pad; }

    // Passes until the station's clock reaches t; the peer sends its next keyed record whenever
    // it is due.
    void PassUntil(std::uint32_t t) {
        while (cw::ClockElapsed(s.clock.now(), t) > 0) {
            if (peerSending_ && cw::ClockElapsed(nextRecord_, s.clock.now()) >= 0) {
                s.Send(wire::Record("W1AW", ++packet_, false, "E", {-300, 60, 0}));
                nextRecord_ += PEER_INTERVAL_MS;
            }
            pad().Loop.Pass();
        }
    }
    void PeerSendsFrom(std::uint32_t t) {
        peerSending_ = true;
        nextRecord_ = t;
    }
    // RTS at its idle level: raised, since cbReverseRTS is off.
    bool RtsIdle() const { return s.serial.rts; }
    QColor Lamp() const { return s.pad->Flasher->palette().color(QPalette::Window); }

    LinkedStation s;

  private:
    bool peerSending_ = false;
    std::uint32_t nextRecord_ = 0;
    std::uint32_t packet_ = 100;
};

TEST_F(CollisionTest, AKeyUpEndsTheMarkAtOnceWhileAPeerKeepsSending) {
    s.downArrow.down = true;
    pad().Loop.Pass();
    ASSERT_TRUE(pad().StatData.Sending);
    const std::uint32_t t0 = static_cast<std::uint32_t>(pad().StatData.k_on);
    PeerSendsFrom(t0 + 50);

    PassUntil(t0 + 200);
    ASSERT_TRUE(pad().sbCollision->isEnabled()) << "the records collided with the mark";
    EXPECT_EQ(pad().Panel5->text(), "Collision!");
    s.downArrow.down = false;
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending) << "the key-up is acted on during the pause";
    EXPECT_LE(pad().StatData.t_on, 201) << "the mark lasted as long as the key was held";
    EXPECT_TRUE(s.wave.queued.empty()) << "the sidetone stopped with the key-up";
    EXPECT_TRUE(RtsIdle()) << "RTS dropped with the key-up";
    EXPECT_EQ(Lamp().name().toStdString(), "#000000") << "the lamp is dark";

    // Pressed again during the pause (started at +50): held off until +550, however many
    // records arrived meanwhile.
    PassUntil(t0 + 300);
    s.downArrow.down = true;
    PassUntil(t0 + 549);
    EXPECT_FALSE(pad().StatData.Sending) << "a new key-down waits for the end of the pause";
    EXPECT_TRUE(RtsIdle());
    PassUntil(t0 + 551);
    ASSERT_TRUE(pad().StatData.Sending) << "the records at +250 and +450 did not lengthen the pause";
    EXPECT_EQ(pad().StatData.k_on, static_cast<std::int32_t>(t0 + 550));

    // The record at +650 collides with this mark: its key-up at +750 still ends it.
    PassUntil(t0 + 750);
    s.downArrow.down = false;
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(pad().StatData.t_on, 200);
    EXPECT_TRUE(RtsIdle());
    EXPECT_GE(pad().GetProgressLevel(), 4) << "every record was queued";
}

TEST_F(CollisionTest, PaddleElementsEndOnTimeAndNewOnesWaitForThePause) {
    pad().SettingsForm->rbMouse->setChecked(true);
    pad().SettingsForm->rbIambic->setChecked(true);
    pad().Panel2MouseDown(Qt::RightButton); // the dah paddle held on
    pad().Loop.Pass();
    ASSERT_TRUE(pad().StatData.Sending);
    const std::uint32_t t0 = static_cast<std::uint32_t>(pad().StatData.k_on);
    PeerSendsFrom(t0 + 50); // the pause runs from +50 to +550

    PassUntil(t0 + 301);
    EXPECT_FALSE(pad().StatData.Sending) << "the 300 ms dah ended at its planned end";
    EXPECT_TRUE(RtsIdle());
    PassUntil(t0 + 549);
    EXPECT_EQ(s.wave.writes.size(), 1u) << "no element starts during the pause";
    PassUntil(t0 + 551);
    EXPECT_TRUE(pad().StatData.Sending) << "the held paddle keys again after the pause";
    EXPECT_EQ(s.wave.writes.size(), 2u);
}

TEST_F(CollisionTest, AKeyHeldThroughThePauseStartsItsMarkWhenThePauseEnds) {
    const std::uint32_t t0 = s.clock.now();
    pad().FreezeKeying(500); // as the first colliding record does
    s.clock.set(t0 + 3);     // off the idle loop's 10 ms rhythm
    s.downArrow.down = true;
    PassUntil(t0 + 501);
    ASSERT_TRUE(pad().StatData.Sending);
    EXPECT_EQ(pad().StatData.k_on, static_cast<std::int32_t>(t0 + 500));
}

} // namespace
