// The mail client against the stand-in mail service whose clock is off, or behind a relay that
// lies about its time: a clock steadily ahead or behind is heard, a time that jumps against the
// earlier ones neither loses a message nor plays the channel's history, and a post whose fate is
// unknown is posted once whatever the clock or the channel does meanwhile.
#include "lying_mail_proxy.h"
#include "mail_exchange_fixture.h"

#include "mailclient/engine/service_clock_judge.h"

#include <QLabel>

using namespace mail_testing;
using namespace cw;

namespace {

constexpr std::int64_t DAY = 86400000;

std::string messageFrom(const std::string& call, const std::string& text) {
    return "<msg><DE>" + call + "</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n-50+50-500</Orvanta><TextMail>" + text +
           "</TextMail></msg>";
}

} // namespace

class MailClockTest : public MailExchangeTest {
  protected:
    // Ticks the client, five seconds apart, until it has polled the message stored under stamp,
    // and lets it play.
    void tickUntilPlayed(Client& c, std::int64_t stamp) {
        for (int tick = 0; tick < 8 && c.form->MTime != std::to_string(stamp); ++tick) {
            wall += 5000;
            c.form->Timer1Timer();
        }
        ASSERT_EQ(c.form->MTime, std::to_string(stamp));
        ASSERT_TRUE(pumpWithClock(c.clock, [&] { return !wordsPlayed(c.station).empty(); }));
        pumpBriefly();
    }

    // A client started now that hears a message stored after its start, and only that.
    void expectHeardAfterStart() {
        Client b(dir.filePath("b"), static_cast<quint16>(port), "B", computerClock());
        b.connect();
        wall += 5000;
        const std::int64_t stamp = store->store("CQ", messageFrom("C", "HEARD"));
        tickUntilPlayed(b, stamp);
        EXPECT_EQ(wordsPlayed(b.station), std::vector<std::string>{"HEARD "});
        b.form->close();
    }
};

TEST_F(MailClockTest, StoreRunOnceTwoDaysAheadIsHeardWithTheTrueClock) {
    serviceAhead = 2 * DAY;
    CurlHttpClient asker;
    const HttpReply told = asker.get("http://127.0.0.1:" + std::to_string(port) + "/CQ/time");
    ASSERT_EQ(told.body, "<ms1970>" + std::to_string(wall + 2 * DAY) + "</ms1970>");
    stopService();
    serviceAhead = 0;
    startService();
    // The store's time stands still two days ahead until the clock catches up.
    expectHeardAfterStart();
}

TEST_F(MailClockTest, ClockSteadilyTwoDaysAheadIsHeard) {
    serviceAhead = 2 * DAY;
    expectHeardAfterStart();
}

TEST_F(MailClockTest, ClockSteadilyThreeDaysBehindIsHeard) {
    serviceAhead = -3 * DAY;
    expectHeardAfterStart();
}

namespace {

// One answer of the relay to a time request: the service's own, a fixed time, or the service's
// own moved by an offset.
struct TimeAnswer {
    enum Kind { Own, Fixed, Moved } kind;
    std::int64_t value = 0;
};
constexpr TimeAnswer own{TimeAnswer::Own};
constexpr TimeAnswer zero{TimeAnswer::Fixed, 0};
constexpr TimeAnswer twoDaysAhead{TimeAnswer::Moved, 2 * DAY};
constexpr TimeAnswer threeDaysBehind{TimeAnswer::Moved, -3 * DAY};

struct TimeCase {
    const char* name;
    bool fromTheStart; // the answers come before the client has any time of the service
    std::vector<TimeAnswer> answers;
};

const TimeCase timeCases[] = {
    {"zero for forty seconds at start", true, {zero, zero, zero, zero, zero, zero, zero, zero}},
    {"zero alternating with true times at start", true, {zero, own, zero, own, zero}},
    {"far future at start", true, {twoDaysAhead, own}},
    {"single far future among true times", false, {twoDaysAhead}},
    {"far future three times in a row", false, {twoDaysAhead, twoDaysAhead, twoDaysAhead}},
    {"far future alternating with true times", false, {twoDaysAhead, own, twoDaysAhead, own, twoDaysAhead}},
    {"single far past among true times", false, {zero}},
    {"far past three times in a row", false, {zero, zero, zero}},
    {"three days behind once among true times", false, {threeDaysBehind}},
};

} // namespace

TEST_F(MailClockTest, FarOffTimesNeitherLoseAMessageNorPlayTheHistory) {
    // A month of the channel's history, stamped by the service before any client started.
    const std::int64_t started = wall;
    wall = started - 30 * DAY;
    for (int i = 0; i < 10; ++i) {
        wall += 3600000;
        store->store("CQ", messageFrom("C", "OLD" + std::to_string(i)));
    }
    wall = started;
    for (const TimeCase& c : timeCases) {
        SCOPED_TRACE(c.name);
        LyingMailProxy proxy(port);
        ASSERT_GT(proxy.port(), 0);
        Client b(dir.filePath(c.name), static_cast<quint16>(proxy.port()), "B", computerClock());
        const auto queue = [&](const TimeAnswer& a) {
            const std::int64_t now = wall;
            proxy.queueTimeAnswers({a.kind == TimeAnswer::Own     ? std::nullopt
                                    : a.kind == TimeAnswer::Fixed ? std::optional(a.value)
                                                                  : std::optional(now + a.value)});
        };
        std::size_t next = 0;
        if (c.fromTheStart)
            queue(c.answers[next++]); // the time asked while connecting
        b.connect();
        std::string position = b.form->MTime;
        for (; next < c.answers.size(); ++next) {
            const TimeAnswer& a = c.answers[next];
            wall += 5000;
            queue(a);
            if (!b.form->MTime.empty()) {
                // The station names the channel again: the client asks the service's time first.
                b.station.sendTo(b.port, StationPeer::text(MSG_OV_CHANNEL, "CQ"));
                ASSERT_TRUE(pumpUntil([&] { return b.form->TimeOutstanding; }));
            }
            const int asked = proxy.timeRequests();
            b.form->Timer1Timer();
            EXPECT_EQ(proxy.timeRequests(), asked + 1);
            if (a.kind != TimeAnswer::Own && !position.empty()) {
                EXPECT_EQ(b.form->MTime, position);
            }
            position = b.form->MTime;
        }
        if (b.form->MTime.empty()) {
            wall += 5000;
            b.form->Timer1Timer(); // the service's own time, after the lies
        }
        ASSERT_FALSE(b.form->MTime.empty()) << "the service's true time is taken";
        const std::int64_t stamp = store->store("CQ", messageFrom("C", "NEW"));
        tickUntilPlayed(b, stamp);
        EXPECT_EQ(wordsPlayed(b.station), std::vector<std::string>{"NEW "});
        b.form->close();
    }
}

namespace {

// How many stored messages of the channel hold the text.
int storedWith(MailStore& store, const std::string& text) {
    int n = 0;
    for (auto m = store.firstAfter("CQ", std::nullopt); m; m = store.firstAfter("CQ", m->stamp))
        n += m->body.find(text) != std::string::npos;
    return n;
}

} // namespace

class LostPostTest : public MailClockTest {
  protected:
    void key(Client& a, std::int32_t mark, const std::string& text) {
        const std::string before = a.form->Composed.text;
        a.station.sendTo(a.port, StationPeer::keyed({-420, mark}, text));
        ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == before + text; }));
    }
    // Sends and waits until the post has ended; true when the composed message went.
    bool send(Client& a) {
        a.form->pStatus->clear();
        a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
        const bool ended = pumpUntil([&] { return !a.form->pStatus->text().isEmpty() && !a.http.busy(); });
        return ended && a.form->Composed.empty();
    }
};

TEST_F(LostPostTest, ClockSteppedBackBeforeTheNextSendDoesNotDoubleTheOver) {
    for (const std::int64_t stepBack : {std::int64_t{5000}, std::int64_t{60000}, mail::STEP_ALLOWANCE_MS}) {
        SCOPED_TRACE(stepBack);
        LyingMailProxy proxy(port);
        ASSERT_GT(proxy.port(), 0);
        const std::string c = "C" + std::to_string(stepBack), t = "T" + std::to_string(stepBack);
        Client a(dir.filePath(QString::fromStdString(c)), static_cast<quint16>(proxy.port()), "A",
                 computerClock());
        a.connect();
        key(a, 180, c);
        proxy.postRepliesToDrop = 1; // stored, then the connection drops before the answer
        EXPECT_FALSE(send(a));
        ASSERT_EQ(proxy.repliesDropped, 1);
        EXPECT_EQ(a.form->pStatus->text(), "Error sending Message to Orvanta");
        store->store("CQ", messageFrom("B", "BETWEEN")); // other traffic after it
        proxy.timeShift = -stepBack;
        key(a, 180, t);
        EXPECT_TRUE(send(a));
        EXPECT_EQ(a.form->pStatus->text(), "Sent Message to Orvanta Server");
        EXPECT_EQ(storedWith(*store, "<TextMail>" + c + "</TextMail>"), 1);
        EXPECT_EQ(storedWith(*store, "<TextMail>" + t + "</TextMail>"), 1);
        EXPECT_EQ(storedWith(*store, c + t), 0);
        a.form->close();
        wall += 1000;
    }
}

TEST_F(LostPostTest, MessageTooLargeToReadAfterALostPostDoesNotHoldUpTheNextSends) {
    // A post lost on the way, or stored with its answer lost; then another station's message
    // larger than any reply the client reads.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        LyingMailProxy proxy(port);
        ASSERT_GT(proxy.port(), 0);
        const std::string e = stored ? "ES" : "EL";
        Client a(dir.filePath(QString::fromStdString(e)), static_cast<quint16>(proxy.port()), "A",
                 computerClock());
        a.connect();
        key(a, 60, e);
        (stored ? proxy.postRepliesToDrop : proxy.postsToLose) = 1;
        EXPECT_FALSE(send(a));
        EXPECT_EQ(proxy.postsLost + proxy.repliesDropped, 1);
        wall += 1000;
        store->store("CQ", "<msg><DE>B</DE><TextMail>" + std::string(1200 * 1024, 'X') + "</TextMail></msg>");
        wall += 1000;
        key(a, 180, "T");
        EXPECT_TRUE(send(a));
        EXPECT_EQ(a.form->pStatus->text(), "Sent Message to Orvanta Server");
        EXPECT_EQ(storedWith(*store, e), 1) << "the over is stored once";
        EXPECT_EQ(storedWith(*store, "<TextMail>" + e + "T</TextMail>"), stored ? 0 : 1);
        key(a, 60, "I" + e);
        EXPECT_TRUE(send(a));
        EXPECT_EQ(storedWith(*store, "<TextMail>I" + e + "</TextMail>"), 1);
        a.form->close();
    }
}
