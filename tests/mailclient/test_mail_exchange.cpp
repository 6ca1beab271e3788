// Two stations' mail clients and the stand-in mail service over real loopback sockets: station
// A's keyed "CQ DE A" is posted on Send, station B's client plays it within one poll and finds it
// by search, and A's client tells its station when it closes.
#include "lying_mail_proxy.h"
#include "mail_exchange_fixture.h"

#include "mailclient/FindForm.h"
#include "mailclient/MessageForm.h"
#include "mailclient/SearchForm.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace mail_testing;
using namespace cw;

namespace {

// "CQ DE A" as the station keys it: one record per character, the silence before it first.
const std::vector<std::pair<std::vector<std::int32_t>, std::string>> keyedCqDeA = {
    {{-3000, 180, -60, 60, -60, 180, -60, 60}, "C"}, {{-180, 180, -60, 180, -60, 60, -60, 180}, "Q"},
    {{-420, 180, -60, 60, -60, 60}, " D"},           {{-180, 60}, "E"},
    {{-420, 60, -60, 180}, " A"},
};

} // namespace

// Both clients get their own folder under the temporary one and reach the service directly; their
// clocks and the service's all read wall, so a change to wall moves every clock at once
// (serviceAhead stays 0 here).
TEST_F(MailExchangeTest, KeyedOverPostedByAIsPlayedAndFoundAtB) {
    Client a(dir.filePath("a"), static_cast<quint16>(port), "A", computerClock());
    Client b(dir.filePath("b"), static_cast<quint16>(port), "B", computerClock());
    // Each connect ends with its station's records forgotten, so later counts on a.station and
    // b.station see only what this test causes.
    a.connect();
    b.connect();

    for (const auto& [morse, text] : keyedCqDeA)
        a.station.sendTo(a.port, StationPeer::keyed(morse, text));
    // Five records arrive but the client gathers one text; the leading spaces of the " D" and " A"
    // records give the word breaks of "CQ DE A".
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == "CQ DE A"; }));
    wall += 1000;
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.empty(); }));
    EXPECT_EQ(a.form->pStatus->text(), "Sent Message to Orvanta Server");

    // waitFor moves B's fake clock one step per round, which lets B's paced records go out after
    // this single poll.
    b.form->Timer1Timer();  // one poll
    ASSERT_TRUE(b.station.waitFor(MSG_BROADCAST, 8));
    const auto records = b.station.ofCode(MSG_BROADCAST);
    ASSERT_EQ(records.size(), 8u);  // five characters, then the words CQ, DE and A
    EXPECT_EQ(records[0].call(), "A");
    EXPECT_EQ(records[0].packet(), 1u);
    // The -3000 silence keyed before C is not replayed, and C ends with -180, the silence Q's
    // record began with: 180, -60, 60, -60, 180, -60, 60 from C plus Q's leading -180.
    EXPECT_EQ(records[0].morse(), (std::vector<std::int32_t>{180, -60, 60, -60, 180, -60, 60, -180}));
    // A, the last character, has no following silence of its own, so it ends with -500.
    EXPECT_EQ(records[4].morse(), (std::vector<std::int32_t>{60, -60, 180, -500}));
    EXPECT_EQ(records[5].morseText(), "CQ ");
    EXPECT_EQ(records[6].morseText(), "DE ");
    EXPECT_EQ(records[7].morseText(), "A ");
    // Packet numbers count up across all eight records, 1 for C through 8 for the word A.
    EXPECT_EQ(records[7].packet(), 8u);
    EXPECT_EQ(b.form->eToCall->currentText(), "A");

    // Forgetting first means any broadcast found below came from this tick of A's own poll.
    a.station.forget();
    a.form->Timer1Timer();  // A's own message is not played back to A
    pumpBriefly();
    EXPECT_TRUE(a.station.ofCode(MSG_BROADCAST).empty());

    // Search with "*" as callsign; the one row shows sender in column 3, channel in column 2 and,
    // in column 0, the day of the fixture's wall on the service clock.
    b.form->FindForm->cbSearchCallsign->setEditText("*");
    QTest::mouseClick(b.form->FindForm->SearchButton, Qt::LeftButton);
    ASSERT_EQ(b.form->SearchForm->GridCount, 1);
    EXPECT_EQ(b.form->SearchForm->cell(0, 3), "A");
    EXPECT_EQ(b.form->SearchForm->cell(0, 2), "CQ");
    EXPECT_EQ(b.form->SearchForm->cell(0, 0), "13/12/2026");

    // Button1 closes A, and A's station must then get MSG_OV_EXIT.
    QTest::mouseClick(a.form->Button1, Qt::LeftButton);
    ASSERT_TRUE(a.station.waitFor(MSG_OV_EXIT));
    b.form->close();
}

TEST_F(MailExchangeTest, LongOverReplaysWhileTheWindowStaysResponsive) {
    Client a(dir.filePath("a"), static_cast<quint16>(port), "A", computerClock());
    Client b(dir.filePath("b"), static_cast<quint16>(port), "B", computerClock());
    a.connect();
    b.connect();
    // About 6 KB of keying: 300 characters of about 20 timing characters each.
    for (std::size_t batch = 1; batch <= 10; ++batch) {
        for (int i = 0; i < 30; ++i)
            a.station.sendTo(a.port, StationPeer::keyed({-180, 180, -60, 60, -60, 180, -60, 60}));
        // The threshold grows by 30 * 29 per batch less 6 of slack, so batch 1 waits for 864 and
        // batch 10 for 8694; each batch is taken before the next is sent.
        ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.morse.size() >= batch * 30 * 29 - 6; }));
    }
    ASSERT_GT(a.form->Composed.morse.size(), 6000u);
    wall += 1000;
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.empty(); }));

    // With no whileWaiting nothing moves B's fake clock, so the paced records stay held until
    // pumpWithClock below.
    b.station.whileWaiting = nullptr;
    b.form->Timer1Timer();  // the poll returns with the over queued for the station
    // Fewer than 300 records here shows the poll returned with the over still queued rather than
    // sending it all inside the tick.
    EXPECT_LT(b.station.ofCode(MSG_BROADCAST).size(), 300u);
    // Between records B's window answers the user and its station.
    QTest::mouseClick(b.form->bShow, Qt::LeftButton);
    EXPECT_TRUE(b.form->msgpad->isVisible());
    b.station.sendTo(b.port, StationPeer::text(MSG_OV_ERROR, "still here"));
    ASSERT_TRUE(pumpUntil([&] { return b.form->pSendStatus->text() == "still here"; }));
    EXPECT_LT(b.station.ofCode(MSG_BROADCAST).size(), 300u);

    // Each round moves B's clock 5 steps, letting the queue drain until all 300 character records
    // are out.
    ASSERT_TRUE(pumpWithClock(b.clock, [&] { return b.station.ofCode(MSG_BROADCAST).size() >= 300; }));
    pumpBriefly();
    // Exactly 300 after a further pump: nothing was sent twice.
    EXPECT_EQ(b.station.ofCode(MSG_BROADCAST).size(), 300u);
    EXPECT_EQ(b.form->pSendStatus->text(), "Connected to DALVO");
    b.form->close();
    a.form->close();
}

TEST_F(MailExchangeTest, OverSentDuringASlowPostIsPlayedOnceAfterIt) {
    Client a(dir.filePath("a"), static_cast<quint16>(port), "A", computerClock());
    Client b(dir.filePath("b"), static_cast<quint16>(port), "B", computerClock());
    a.connect();
    b.connect();
    a.station.sendTo(a.port, StationPeer::keyed({-3000, 180}, "ONE"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == "ONE"; }));
    wall += 1000;
    // fetch_sub makes only the next stored post sleep 400 ms, so both timers below fire while that
    // post is still waiting.
    slowStores = 1;
    bool keyedDuringThePost = false;
    // While the post waits, the station keys the next over and sends it too.
    QTimer::singleShot(100, [&] {
        keyedDuringThePost = a.http.busy();
        a.station.sendTo(a.port, StationPeer::keyed({-3000, 60}, "TWO"));
        a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    });
    bool gatheredDuringThePost = false;
    // At 300 ms ONE is still held while TWO has joined it, showing the client keeps the unsent
    // text until the post answers.
    QTimer::singleShot(300, [&] { gatheredDuringThePost = a.http.busy() && a.form->Composed.text == "ONETWO"; });
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return keyedDuringThePost && a.form->Composed.empty() && !a.http.busy(); }));
    EXPECT_TRUE(gatheredDuringThePost) << "the station is heard while the post waits";
    // Each poll moves every clock a second and waits until B's status returns to its idle text
    // before the next poll.
    for (int poll = 0; poll < 3; ++poll) {
        wall += 1000;
        b.form->Timer1Timer();
        ASSERT_TRUE(pumpWithClock(b.clock, [&] { return b.form->pSendStatus->text() == "Connected to DALVO"; }));
    }
    // Only word records are compared; each over must be played once and in order.
    EXPECT_EQ(wordsPlayed(b.station), (std::vector<std::string>{"ONE ", "TWO "}));
    b.form->close();
    a.form->close();
}

TEST_F(MailExchangeTest, PostWhoseReplyIsLostBehindABusyChannelIsStoredAndPlayedOnce) {
    LyingMailProxy proxy(port);
    ASSERT_GT(proxy.port(), 0);
    // A reaches the service only through the proxy; B, below, talks to it directly.
    Client a(dir.filePath("a"), static_cast<quint16>(proxy.port()), "A", computerClock());
    a.connect();
    // More of other stations' traffic after A's last position than any fixed number of reads.
    const std::string other = "<msg><DE>C</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n-50+50-500</Orvanta></msg>";
    for (int i = 0; i < 210; ++i)
        store->store("CQ", other);
    Client b(dir.filePath("b"), static_cast<quint16>(port), "B", computerClock());
    b.connect();

    a.station.sendTo(a.port, StationPeer::keyed({-3000, 60}, "E"));
    a.station.sendTo(a.port, StationPeer::keyed({-180, 60}, "E"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == "EE"; }));
    proxy.postRepliesToDrop = 1;  // stored, then the connection drops before the answer
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    // From A's side the post fails, yet the service has stored it; the client keeps "EE" to send
    // again.
    ASSERT_TRUE(pumpUntil([&] { return proxy.repliesDropped == 1 && !a.http.busy(); }));
    ASSERT_TRUE(pumpUntil([&] { return a.form->pStatus->text() == "Error sending Message to Orvanta"; }));
    EXPECT_EQ(a.form->Composed.text, "EE");

    a.station.sendTo(a.port, StationPeer::keyed({-420, 180}, "T"));
    a.station.sendTo(a.port, StationPeer::keyed({-180, 180}, "T"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == "EETT"; }));
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.empty() && !a.http.busy(); }));
    EXPECT_EQ(a.form->pStatus->text(), "Sent Message to Orvanta Server");

    // Walks every stored CQ message by stamp, from the first on.
    int storedEE = 0;
    for (auto m = store->firstAfter("CQ", std::nullopt); m; m = store->firstAfter("CQ", m->stamp))
        storedEE += m->body.find("EE") != std::string::npos;
    // One match means the second post did not carry EE again, though the client still held it when
    // it sent.
    EXPECT_EQ(storedEE, 1);
    // Despite 210 other messages ahead of A's, three polls must play EE and TT exactly once each.
    for (int poll = 0; poll < 3; ++poll) {
        b.form->Timer1Timer();
        ASSERT_TRUE(pumpWithClock(b.clock, [&] { return b.form->pSendStatus->text() == "Connected to DALVO"; }));
    }
    EXPECT_EQ(wordsPlayed(b.station), (std::vector<std::string>{"EE ", "TT "}));
    b.form->close();
    a.form->close();
}
