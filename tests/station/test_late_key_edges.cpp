// Key events the keying loop reads late: real Qt events with the window system's own time
// stamps, queued while no pass runs and read in one batch, on the pad's own Down-arrow tracker
// and its mouse key. The marks keep the lengths of the presses, in the timing list, in what is
// decoded and in where the tone's edges are placed.
#include "pad_fixture.h"

#include "station/engine/ring.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>

using namespace pad_testing;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// The window system's clock: its stamps run this far from the station's.
constexpr std::uint64_t kEventClockBase = 9'000'000;

struct EventKey {
    const char* name; // as a test name
    std::function<void(cw::Tcwpad&)> choose;
    // Queues a press or a release that happened at the station's time t (ms).
    std::function<void(cw::Tcwpad&, bool down, std::uint32_t t)> post;
};

void PrintTo(const EventKey& key, std::ostream* os) {
    *os << key.name;
}

std::uint64_t StampOf(std::uint32_t t) {
    return kEventClockBase + t;
}

std::vector<EventKey> EventKeys() {
    return {
        {"DownArrow", [](cw::Tcwpad& p) { p.SettingsForm->rbKeyboard->setChecked(true); },
         [](cw::Tcwpad& p, bool down, std::uint32_t t) {
             auto* event =
                 new QKeyEvent(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
             event->setTimestamp(StampOf(t));
             QCoreApplication::postEvent(p.MorsePad, event);
         }},
        {"MouseOnTheLamp",
         [](cw::Tcwpad& p) {
             p.SettingsForm->rbMouse->setChecked(true);
             p.SettingsForm->rbManual->setChecked(true);
         },
         [](cw::Tcwpad& p, bool down, std::uint32_t t) {
             const QPointF at(4, 4);
             auto* event = new QMouseEvent(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                                           p.Flasher->mapToGlobal(at), Qt::LeftButton,
                                           down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
             event->setTimestamp(StampOf(t));
             QCoreApplication::postEvent(p.Flasher, event);
         }},
    };
}

class LateKeyEdgesTest : public ::testing::TestWithParam<EventKey> {
  protected:
    void SetUp() override {
        s.ownDownArrow = true;
        s.Start();
        s.SetOwnCall("AB1CD");
        GetParam().choose(pad());
        s.FocusPad();
        ASSERT_TRUE(pad().PadKeyFocused());
        s.StartLoop();
        s.Gap(300);
    }
    cw::Tcwpad& pad() { return *s.pad; }

    void Post(bool down, std::uint32_t t) { GetParam().post(pad(), down, t); }
    // Reads every queued event at the station's time t, as the event loop does when a pass
    // lets events run; the next pass acts on them.
    void ReadAt(std::uint32_t t) {
        s.clock.set(t);
        QCoreApplication::processEvents();
    }
    // A mark made in time: each edge read 1 ms after it happened, passes running.
    void KeyInTime(std::uint32_t from, std::uint32_t ms) {
        s.PassUntil(from);
        Post(true, from);
        ReadAt(from + 1);
        s.PassUntil(from + ms);
        Post(false, from + ms);
        ReadAt(from + ms + 1);
        pad().Loop.Pass();
    }
    // Where the last looped tone was placed, and how long it was placed to sound.
    std::int64_t ToneStart() const { return *s.wave.writes.back().atNs; }
    std::int64_t ToneLength() const { return s.wave.resetsAt.back() - ToneStart(); }

    PadStation s;
};

TEST_P(LateKeyEdgesTest, APressAndItsReleaseReadInOneBatchGiveAMarkOfThePressesLength) {
    const std::uint32_t t = s.clock.now();
    Post(true, t + 20);
    Post(false, t + 80);
    ReadAt(t + 100);
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
    ASSERT_EQ(pad().StatData.num, 2);
    EXPECT_EQ(pad().StatData.time_a[1], 60) << "the mark is stored with its own length";
    ASSERT_EQ(s.wave.writes.size(), 1u) << "the tone is written";
    ASSERT_EQ(s.wave.resetsAt.size(), 1u) << "and stopped";
    EXPECT_EQ(ToneLength(), 60 * kMs);
    s.Gap(300);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tE");
}

TEST_P(LateKeyEdgesTest, AKeyDownReadLateStillGivesAMarkAndAToneOfTheKeysLength) {
    KeyInTime(s.clock.now() + 10, 100); // the offset to the event clock is learnt
    s.Gap(400);
    // The sound went on while the pass was held up: the device can start the tone no earlier
    // than the moment the key-down is read.
    s.wave.earliestPlacement = [this] { return static_cast<std::int64_t>(s.clock.now()) * kMs; };
    const std::uint32_t down = s.clock.now() + 5;
    Post(true, down);
    ReadAt(down + 50);
    pad().Loop.Pass();
    ASSERT_TRUE(pad().StatData.Sending);
    EXPECT_EQ(pad().StatData.k_on, static_cast<std::int32_t>(down + 1)) << "the key-down's own time";
    EXPECT_EQ(ToneStart(), static_cast<std::int64_t>(down + 50) * kMs) << "the tone starts once it can";
    s.PassUntil(down + 120);
    Post(false, down + 120);
    ReadAt(down + 121);
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending);
    EXPECT_EQ(pad().StatData.t_on, 120);
    EXPECT_EQ(ToneLength(), 120 * kMs) << "the tone's end is as late as its start";
}

TEST_P(LateKeyEdgesTest, TheToneKeepsTheDelayOfALateKeyDownUntilTheCharacterEnds) {
    KeyInTime(s.clock.now() + 10, 100);
    s.Gap(400);
    s.wave.earliestPlacement = [this] { return static_cast<std::int64_t>(s.clock.now()) * kMs; };
    const std::uint32_t down = s.clock.now() + 5;
    Post(true, down);
    ReadAt(down + 40); // read 39 ms late
    pad().Loop.Pass();
    s.PassUntil(down + 100);
    Post(false, down + 100);
    ReadAt(down + 101);
    pad().Loop.Pass();
    const std::int64_t delay = ToneStart() - static_cast<std::int64_t>(down + 1) * kMs;
    EXPECT_EQ(delay, 39 * kMs);
    // The next mark, read in time after a space inside the character, sounds as late, so the
    // space keeps its length.
    KeyInTime(down + 200, 100);
    EXPECT_EQ(ToneStart() - s.wave.resetsAt[s.wave.resetsAt.size() - 2], 100 * kMs);
    EXPECT_EQ(ToneLength(), 100 * kMs);
    // A silence longer than MaxInter gives the delay back, as far as it stays longer than
    // MaxInter (as it stands when the silence ends).
    const std::uint32_t silence = pad().StatData.MaxInter + 20;
    const std::int64_t lastToneEnd = s.wave.resetsAt.back();
    KeyInTime(down + 300 + silence, 100);
    const std::int64_t maxInter = pad().StatData.MaxInter;
    ASSERT_GT(silence, maxInter);
    const std::int64_t left = std::max<std::int64_t>(0, 39 - (silence - maxInter));
    EXPECT_EQ(ToneStart() - static_cast<std::int64_t>(down + 301 + silence) * kMs, left * kMs);
    EXPECT_GE(ToneStart() - lastToneEnd, maxInter * kMs) << "the silence heard is still a character's end";
    KeyInTime(down + 1400 + silence, 100);
    EXPECT_EQ(ToneStart(), static_cast<std::int64_t>(down + 1401 + silence) * kMs) << "no delay is left";
}

TEST_P(LateKeyEdgesTest, ThreePressesMadeWhileTheStationIsStoppedAreEachDecoded) {
    // Three 80 ms presses, 520 ms apart, all read at once when the station runs again.
    const std::uint32_t t = s.clock.now();
    for (std::uint32_t at : {t + 100, t + 700, t + 1300}) {
        Post(true, at);
        Post(false, at + 80);
    }
    ReadAt(t + 1400);
    s.Gap(300);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tEEE");
    EXPECT_EQ(pad().StatData.Count, 3);
    EXPECT_EQ(pad().TxCwData.MorseIdx, 2);
    EXPECT_EQ(pad().TxCwData.Morse[0], -520);
    EXPECT_EQ(pad().TxCwData.Morse[1], 80);
    ASSERT_EQ(s.wave.writes.size(), 3u);
    ASSERT_EQ(s.wave.resetsAt.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.wave.resetsAt[i] - *s.wave.writes[i].atNs, 80 * kMs) << "tone " << i;
        if (i > 0) {
            EXPECT_EQ(*s.wave.writes[i].atNs - s.wave.resetsAt[i - 1], 520 * kMs)
                << "space before tone " << i;
        }
    }
}

// 80 ms presses made while the station stood still for `stopMs` and read in one batch when it
// ran on, the sound having gone on meanwhile. A press whose tone can start no more than
// kMostEndAheadNs behind its key sounds its whole mark that late (a space inside the character
// keeps the delay of the tone before it); one read later sounds nothing. No tone is cut short,
// none runs into the next, and each is heard as long as its mark on a device that keeps a reset's
// tail only that far ahead. Ended by a reset, or by the end of the loop, where the third press
// finds its buffer still queued and resets the device to write it again.
struct StoppedPresses {
    const char* name;
    std::uint32_t stopMs;
    std::vector<std::uint32_t> pressesAtMs; // into the stop
    std::vector<bool> heard;
};

TEST_P(LateKeyEdgesTest, APressReadLateSoundsItsWholeMarkLateOrNothing) {
    const std::vector<StoppedPresses> cases = {
        {"three in 0.4 s", 400, {20, 140, 260}, {false, false, true}},
        {"one early in 0.8 s", 800, {300}, {false}},
        {"one late in 0.8 s", 800, {600}, {true}},
        {"three quick in 0.3 s, the last keeps the delay of the one before",
         300,
         {10, 110, 210},
         {false, true, true}},
        {"one in 0.1 s", 100, {10}, {true}},
        {"the first just in time", 400, {150, 260}, {true, true}},
        {"three, the first read right at the limit and the last ending as the stop does",
         400,
         {149, 234, 319},
         {true, true, true}},
    };
    KeyInTime(s.clock.now() + 10, 100); // the offset to the event clock is learnt: edges land 1 ms on
    s.Gap(1500);
    s.wave.earliestPlacement = [this] { return static_cast<std::int64_t>(s.clock.now()) * kMs; };
    for (const std::uint16_t method : {cw::RESET_AUDIO, cw::LOOP_AUDIO})
        for (const StoppedPresses& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (method == cw::LOOP_AUDIO ? ", loop method" : ", reset method"));
            pad().AudioMethod = method;
            const std::size_t before = s.wave.writes.size();
            const std::uint32_t t = s.clock.now();
            for (const std::uint32_t at : c.pressesAtMs) {
                Post(true, t + at);
                Post(false, t + at + 80);
            }
            ReadAt(t + c.stopMs);
            pad().Loop.Pass();
            s.Gap(1500); // the character ends, and the silence gives any delay back
            std::vector<std::int64_t> heardDowns;
            for (std::size_t i = 0; i < c.pressesAtMs.size(); ++i) {
                if (c.heard[i])
                    heardDowns.push_back(static_cast<std::int64_t>(t + c.pressesAtMs[i] + 1) * kMs);
            }
            ASSERT_EQ(s.wave.writes.size() - before, heardDowns.size()) << "one tone for each press heard";
            for (std::size_t k = 0; k < heardDowns.size(); ++k) {
                const auto& w = s.wave.writes[before + k];
                ASSERT_TRUE(w.heardUntilNs.has_value()) << "tone " << k << " ends";
                EXPECT_EQ(*w.heardUntilNs - w.heardFromNs, 80 * kMs)
                    << "tone " << k << " is as long as its mark";
                EXPECT_GE(w.heardFromNs, heardDowns[k]) << "tone " << k;
                EXPECT_LE(w.heardFromNs - heardDowns[k], cw::kMostEndAheadNs)
                    << "tone " << k << " is late by";
                if (k > 0) {
                    EXPECT_GE(w.heardFromNs, *s.wave.writes[before + k - 1].heardUntilNs)
                        << "tone " << k << " runs into the one before";
                }
            }
        }
}

TEST_P(LateKeyEdgesTest, AWordGapInsideTheBatchEndsTheWordBeforeTheNextPress) {
    const std::uint32_t t = s.clock.now();
    Post(true, t + 100);
    Post(false, t + 400); // T
    Post(true, t + 1400); // a second later: a word gap
    Post(false, t + 1500);
    ReadAt(t + 1600);
    s.Gap(300);
    EXPECT_EQ(s.PadText(), "\n14:05  DE  AB1CD:\tT E");
}

TEST(LatePaddleTest, APaddleTappedWhileNoPassRanStillSendsItsElement) {
    PadStation s;
    s.Start();
    s.pad->SettingsForm->rbMouse->setChecked(true);
    s.pad->SettingsForm->rbIambic->setChecked(true);
    s.FocusPad();
    s.StartLoop();
    s.Gap(300);
    const QPointF at(4, 4);
    for (const bool down : {true, false}) {
        QCoreApplication::postEvent(
            s.pad->Flasher, new QMouseEvent(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                                            s.pad->Flasher->mapToGlobal(at), Qt::RightButton,
                                            down ? Qt::RightButton : Qt::NoButton, Qt::NoModifier));
    }
    QCoreApplication::processEvents();
    s.pad->Loop.Pass();
    EXPECT_TRUE(s.pad->StatData.Sending) << "the dah paddle's element sounds";
    EXPECT_TRUE(s.pad->StatData.SendDah);
    ASSERT_EQ(s.wave.writes.size(), 1u);
    s.Gap(1000);
    EXPECT_EQ(s.wave.writes.size(), 1u) << "one tap, one element";
}

TEST_P(LateKeyEdgesTest, APressMadeWhileAReceivedRecordPlaysIsNotKeyedAfterIt) {
    cw::TCwData received{};
    cw::writeZText(received.Callsign, "W1AW");
    received.Morse[0] = -61;
    received.Morse[1] = 60;
    received.MorseIdx = 2;
    cw::writeZText(received.MorseText, "T");
    received.Colour = cw::LITE_ON;
    cw::AddCwData(pad().LCwData, received);
    pad().StopPlay = false;

    // Read by the pass that then plays the record.
    const std::uint32_t t = s.clock.now();
    Post(true, t + 1);
    Post(false, t + 61);
    pad().Loop.Pass();
    ASSERT_EQ(s.wave.writes.size(), 1u) << "the record was played";
    s.Gap(300);
    EXPECT_EQ(pad().StatData.num, 0) << "no mark was timed";
    EXPECT_EQ(s.wave.writes.size(), 1u) << "and no sidetone sounded";
    EXPECT_FALSE(s.PadText().contains("AB1CD"));
}

INSTANTIATE_TEST_SUITE_P(EventKeys, LateKeyEdgesTest, ::testing::ValuesIn(EventKeys()),
                         [](const ::testing::TestParamInfo<EventKey>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
