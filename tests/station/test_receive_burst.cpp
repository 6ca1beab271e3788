// Peers' long bursts through the real stand-in reflector: the receiving station's pad answers
// every key with its own "Typing" statuses all the while the burst is shown, played or drained,
// and every record of the burst reaches the ring and leaves it played or drained. A helper
// thread plays the peers on plain sockets (it joins the channel, sends the burst, and hears what
// the reflector relays back) and presses keys in the pad by posting them, so both are timed on
// the wall clock, whatever the window thread is doing.
#include "burst_peer.h"
#include "link_fixture.h"
#include "reflector_program.h"

#include "common/textfield.h"
#include "station/engine/ring.h"

#include <QInputDevice>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

using namespace link_testing;
using burst::BurstPeer;
using Steady = std::chrono::steady_clock;

namespace {

constexpr auto KEY_EVERY = std::chrono::milliseconds(250);
constexpr auto ANSWER_WITHIN = std::chrono::milliseconds(1000);
// An ordinary key sends "Typing" twice.
constexpr std::size_t ANSWERS_PER_KEY = 2;
const char* const STATION_CALL = "BB2BB";

// Counts the records from other stations that the link put into the ring, by following the ring's
// writer once every event-loop turn: a turn reads at most one round of datagrams, far fewer than
// the ring's slots, so the writer never laps the count.
class QueuedFromOthers {
  public:
    QueuedFromOthers(const cw::LLCwData& ring, std::string ownCall)
        : ring_(ring), ownCall_(std::move(ownCall)), seen_(ring.Add) {
        QObject::connect(&turn_, &QTimer::timeout, [this] { Follow(); });
        turn_.start(0);
    }
    int count() {
        Follow();
        return count_;
    }

  private:
    void Follow() {
        for (; seen_ != ring_.Add; seen_ = ring_.Slots[seen_].Next)
            count_ += cw::readZText(ring_.Slots[seen_].Callsign) != ownCall_;
    }

    const cw::LLCwData& ring_;
    std::string ownCall_;
    std::uint32_t seen_;
    int count_ = 0;
    QTimer turn_;
};

struct Mix {
    const char* name;
    std::function<burst::Burst()> make;
    bool strangerFloods;
};

class ReceiveBurstTest : public ::testing::TestWithParam<Mix> {};

TEST_P(ReceiveBurstTest, EveryKeyInThePadSendsItsOwnTypingWithinASecondAllThroughTheBurst) {
    ReflectorProgram reflector;
    ASSERT_NE(reflector.port(), 0) << "the reflector did not start";
    LinkedStation b;
    b.StartLinked(STATION_CALL);
    b.pad->UDPConn->sePort->setValue(reflector.port());
    b.pad->SettingsForm->tbBreakIn->setValue(300);
    b.Connect();
    ASSERT_TRUE(b.pad->Connected);
    b.FocusPad();

    const burst::Burst burstSent = GetParam().make();
    const int expected = burstSent.KeyingRecords();
    BurstPeer peer(reflector.port(), static_cast<std::uint16_t>(b.pad->UDPConn->sbChannel->value()),
                   b.pad->MorsePad, STATION_CALL, burstSent, KEY_EVERY);
    ASSERT_TRUE(peer.ok());
    if (GetParam().strangerFloods)
        peer.AlsoFloodFromStranger(b.StationPort());
    QueuedFromOthers queued(b.pad->LCwData, STATION_CALL);
    QInputDevice::primaryKeyboard(); // made here, so the helper's key events do not make it
    peer.Start();

    // The station runs its keying loop until every record of the burst arrived and left the ring,
    // or nothing arrived for a while after the burst was sent (a lost record fails below).
    const auto deadline = Steady::now() + std::chrono::seconds(150);
    auto lastArrival = Steady::now();
    int lastCount = 0;
    while (Steady::now() < deadline) {
        b.pad->Loop.Pass();
        b.waits.clear();
        b.clock.clearSleeps();
        const int count = queued.count();
        if (count != lastCount) {
            lastCount = count;
            lastArrival = Steady::now();
        }
        const bool ringEmpty = !cw::CurrentCwReady(b.pad->LCwData);
        if (ringEmpty && (count == expected ||
                          (peer.BurstSent() && Steady::now() - lastArrival > std::chrono::seconds(3))))
            break;
    }
    const auto drained = Steady::now();
    peer.StopKeys();
    // The last keys get their time to answer.
    while (Steady::now() < drained + ANSWER_WITHIN + std::chrono::milliseconds(200))
        b.pad->Loop.Pass();
    peer.Stop();
    ASSERT_LT(drained, deadline) << "the burst was not shown in time";

    EXPECT_EQ(queued.count(), expected) << "every record of the burst reached the ring";
    EXPECT_FALSE(cw::CurrentCwReady(b.pad->LCwData)) << "and was played or drained";
    EXPECT_EQ(b.pad->GetProgressLevel(), 0);

    const auto presses = peer.Presses();
    const auto answers = peer.Answers();
    ASSERT_GE(presses.size(), 4u) << "keys were pressed all through the burst";
    EXPECT_EQ(answers.size(), presses.size() * ANSWERS_PER_KEY) << "every key sent its own statuses";
    const auto delays = burst::AnswerDelays(presses, answers, ANSWERS_PER_KEY);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        EXPECT_LE(delays[i], ANSWER_WITHIN)
            << "key " << i << " of " << presses.size() << " answered after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(delays[i]).count() << " ms";
    }
}

// Counts the paints of a widget in each event-loop turn.
class PaintsPerTurn : public QObject {
  public:
    explicit PaintsPerTurn(QWidget* widget) {
        widget->installEventFilter(this);
        QObject::connect(&turn_, &QTimer::timeout, [this] { ++turn; });
        turn_.start(0);
    }
    std::map<int, int> paints; // turn: paints in it
    int turn = 0;

  private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints[turn];
        return QObject::eventFilter(watched, event);
    }
    QTimer turn_;
};

// Each arriving record raises the backlog bar to the end of its range; the bar and the window
// behind it are painted with the window's next paint, not once per record of a round.
TEST(ReceiveRoundTest, ARoundOfRecordsPaintsTheBacklogBarAtMostOncePerTurn) {
    LinkedStation b;
    b.StartLinked(STATION_CALL);
    b.Connect();
    ASSERT_TRUE(b.pad->Connected);
    PaintsPerTurn bar(b.pad->pProgress);
    QueuedFromOthers queued(b.pad->LCwData, STATION_CALL);

    const burst::Burst records = burst::PastedBurst(200);
    // All at once, so that the station reads them in rounds.
    for (const QByteArray& d : records.Datagrams())
        b.peer.socket.writeDatagram(d, QHostAddress::LocalHost, b.StationPort());
    const auto deadline = Steady::now() + std::chrono::seconds(10);
    while (queued.count() < records.KeyingRecords() && Steady::now() < deadline)
        QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(); // the window's next paint
    ASSERT_EQ(queued.count(), records.KeyingRecords());

    EXPECT_EQ(b.pad->pProgress->value(), records.KeyingRecords());
    EXPECT_EQ(b.pad->pProgress->maximum(), records.KeyingRecords());
    int painted = 0;
    for (const auto& [turn, n] : bar.paints) {
        EXPECT_LE(n, 1) << "turn " << turn;
        painted += n;
    }
    EXPECT_GE(painted, 1) << "the bar was painted";
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, ReceiveBurstTest,
    ::testing::Values(Mix{"Pastes", [] { return burst::PastedBurst(1600); }, false},
                      Mix{"PastesNewCallsAndErasures", [] { return burst::PastesNewCallsAndErasures(); },
                          false},
                      Mix{"KeyedFromManyPeersWithBackspacesAndAStrangersFlood",
                          [] { return burst::KeyedFromManyPeersWithBackspaces(); }, true}),
    [](const ::testing::TestParamInfo<Mix>& info) { return std::string(info.param.name); });

} // namespace
