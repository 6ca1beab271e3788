// Gathering the station's keying, posting it, polling the service and replaying new messages
// into the station.
#include "mail_fixture.h"

#include "common/latin1.h"
#include "mailclient/MessageForm.h"
#include "mailclient/VWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace mail_testing;
using namespace cw;

namespace {

// A stored message as the service returns it: sender B2 to CQ, a keying block of a version line
// then two lines of signed durations separated by CRLF, and the text "CQ DE B2". Replaying it
// gives five records, two keying lines and three words.
const std::string fromB = "<msg><DE>B2</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n+60-60+180-420\r\n+180-60+60-500</Orvanta>"
                          "<TextMail>CQ DE B2</TextMail></msg>";

} // namespace

class MailMessagesTest : public MailClientTest {
  protected:
    void SetUp() override {
        MailClientTest::SetUp();
        connectAll();
    }

    // Sends one keyed record of signed durations (positive marks, negative gaps) with its decoded
    // text, and waits until the gathered message grows.
    void key(const std::vector<std::int32_t>& morse, const std::string& text = {}) {
        const std::size_t before = form->Composed.morse.size() + form->Composed.text.size();
        send(StationPeer::keyed(morse, text));
        ASSERT_TRUE(pumpUntil([&] { return form->Composed.morse.size() + form->Composed.text.size() > before; }));
    }

    // Sends a station command and waits until the client has handled it.
    void command(std::uint16_t code) {
        form->pSendStatus->clear();
        send(StationPeer::text(code, "Send Text!"));
        // The panel is cleared first, so the wait ends only once this command has been handled and
        // the connected status has been written again.
        ASSERT_TRUE(pumpUntil([&] { return form->pSendStatus->text() == "Connected to DALVO"; }));
    }

    // Counts only PUT requests, which are posts; the poll's GETs are not counted.
    std::size_t puts() const {
        std::size_t n = 0;
        for (const auto& r : http.requests())
            n += r.method == "PUT";
        return n;
    }

    std::vector<std::string> putBodies() const {
        std::vector<std::string> b;
        for (const auto& r : http.requests())
            if (r.method == "PUT")
                b.push_back(r.body);
        return b;
    }
};

TEST_F(MailMessagesTest, KeyedRecordsAreGatheredAndPostedOnSend) {
    // The first record's leading gap of -3000 is dropped, so {-3000,60,-60,180} gathers as
    // "+60-60+180".
    key({-3000, 60, -60, 180}, "D");
    // A later record's leading gap closes the line before it: -420 ends the first line, then CRLF
    // and "+180-60+60" follow. A backspace in the text removes the character before it, so "X\bE"
    // adds only E.
    key({-420, 180, -60, 60}, "X\bE");
    EXPECT_EQ(form->Composed.morse, "+60-60+180-420\r\n+180-60+60");
    EXPECT_EQ(form->Composed.text, "DE");
    // The view window shows the gathered keying with plain newlines in place of CRLF.
    EXPECT_EQ(form->VWindow->padText(), "+60-60+180-420\n+180-60+60");

    command(MSG_OV_SEND);
    ASSERT_EQ(putBodies().size(), 1u);
    EXPECT_EQ(http.requests().back().url, "http://127.0.0.1:8873/CQ/");
    // The post appends a -500 end value after the last mark, and names the sender A1 and addressee
    // CQ.
    EXPECT_EQ(putBodies()[0], "<msg><DE>A1</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n+60-60+180-420\r\n+180-60+60-500"
                              "</Orvanta><TextMail>DE</TextMail></msg>");
    EXPECT_TRUE(form->Composed.empty());
    EXPECT_EQ(form->VWindow->padText(), "");
    EXPECT_EQ(form->pStatus->text(), "Sent Message to Orvanta Server");
    // After a send the poll value drops to 2, so answers are picked up sooner.
    EXPECT_EQ(form->tbPolltimer->value(), 2);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(MailMessagesTest, SendWithNothingGatheredPostsNothing) {
    command(MSG_OV_SEND);
    EXPECT_EQ(puts(), 0u);
    // With nothing gathered the command still completes, but no PUT is made.
    EXPECT_EQ(form->pSendStatus->text(), "Connected to DALVO");
}

TEST_F(MailMessagesTest, EmptiedAddresseeGoesToCQ) {
    key({60});
    form->eToCall->setEditText("");
    command(MSG_OV_SEND);
    ASSERT_EQ(putBodies().size(), 1u);
    EXPECT_NE(putBodies()[0].find("<TO>CQ</TO>"), std::string::npos);
    // An empty addressee is posted as CQ and put back in the box.
    EXPECT_EQ(form->eToCall->currentText(), "CQ");
}

// A word end posts only when the gathered keying is longer than 200 characters: 200 waits, and 201
// posts.
TEST_F(MailMessagesTest, WordEndPostsOnlyPastTwoHundredCharacters) {
    form->Composed.morse = std::string(200, '1');
    command(MSG_OV_WORD);
    EXPECT_EQ(puts(), 0u);
    form->Composed.morse += "1";
    command(MSG_OV_WORD);
    EXPECT_EQ(puts(), 1u);
}

// Keying and text of 5000 characters or more go as two posts: for example, 2500 plus 2499 gives
// 4999 and one post, while 2500 plus 2500 gives 5000 and two.
TEST_F(MailMessagesTest, LongMessagesGoInTwoRequests) {
    form->Composed.morse = std::string(2500, '1');
    form->Composed.text = std::string(2499, 'T');
    command(MSG_OV_SEND);
    ASSERT_EQ(puts(), 1u);  // 4999 together: single form
    form->Composed.morse = std::string(2500, '1');
    form->Composed.text = std::string(2500, 'T');
    // Earlier requests are cleared, so the bodies below come from this send alone.
    http.clearRequests();
    command(MSG_OV_SEND);
    const auto bodies = putBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // Each split part carries only the sender, with no addressee, and the keying part gets no end
    // value.
    EXPECT_EQ(bodies[0], "<DE>A1</DE><Orvanta>DALVO_V1.3\n" + std::string(2500, '1') + "</Orvanta>");
    EXPECT_EQ(bodies[1], "<DE>A1</DE><TextMail>" + std::string(2500, 'T') + "</TextMail>");
    EXPECT_TRUE(form->Composed.empty());
}

// A refused post keeps the gathered keying as it was, without an end value, so the retry appends
// -500 once rather than twice.
TEST_F(MailMessagesTest, RefusedPostKeepsTheMessageAndRetriesWithOneEndValue) {
    key({60});
    http.handler = [this](const FakeHttpClient::Request& r) {
        return r.method == "PUT" ? HttpReply{500, "server error"} : service.answer(r);
    };
    command(MSG_OV_SEND);
    EXPECT_EQ(form->Composed.morse, "+60");
    EXPECT_NE(form->pStatus->text(), "Sent Message to Orvanta Server");
    http.handler = [this](const FakeHttpClient::Request& r) { return service.answer(r); };
    command(MSG_OV_SEND);
    const auto bodies = putBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The retried body ends "+60-500", with a single end value.
    EXPECT_NE(bodies[1].find("\n+60-500</Orvanta>"), std::string::npos);
    EXPECT_TRUE(form->Composed.empty());
}

// When the keying part of a split post goes through and the text part fails, only the text is
// kept, so a retry cannot post the keying twice.
TEST_F(MailMessagesTest, SplitTextFailureDoesNotPostTheMorseAgain) {
    form->Composed.morse = std::string(3000, '1');
    form->Composed.text = std::string(3000, 'T');
    http.handler = [this](const FakeHttpClient::Request& r) {
        if (r.body.find("<TextMail>") != std::string::npos)
            throw HttpError("connection refused");
        return service.answer(r);
    };
    command(MSG_OV_SEND);
    EXPECT_EQ(form->Composed.morse, "");
    EXPECT_EQ(form->Composed.text, std::string(3000, 'T'));
}

// Keying that arrives while a post is in progress is kept for the next message rather than being
// cleared with the one being sent.
TEST_F(MailMessagesTest, KeyingDuringAPostStaysForTheNextMessage) {
    key({60});
    http.handler = [this](const FakeHttpClient::Request& r) {
        if (r.method == "PUT") {
            send(StationPeer::keyed({-500, 180}, "T"));
            pumpBriefly();
        }
        return service.answer(r);
    };
    command(MSG_OV_SEND);
    ASSERT_TRUE(pumpUntil([&] { return !form->Composed.empty(); }));
    // As with the first record of any message, the new record's leading gap of -500 is dropped.
    EXPECT_EQ(form->Composed.morse, "+180");  // the next over starts with its first mark
    EXPECT_EQ(form->Composed.text, "T");
}

// A send command that arrives while a poll's request is in progress is queued; the post goes only
// after the poll has returned.
TEST_F(MailMessagesTest, SendDuringAPollWaitsForItAndThenGoes) {
    key({60});
    // The poll value is raised to 30 first, so that the drop back to 2 after the send can be seen.
    form->tbPolltimer->setValue(30);
    std::size_t putsDuringPoll = 99;
    http.handler = [&](const FakeHttpClient::Request& r) {
        if (r.method == "GET") {
            send(StationPeer::text(MSG_OV_SEND, "Send Text!"));
            pumpUntil([&] { return form->pStatus->text() == "Send waits for the Orvanta Server"; });
            putsDuringPoll = puts();
        }
        return service.answer(r);
    };
    form->Timer1Timer();  // a poll waits; the station's send comes meanwhile
    // No PUT had been made while the poll's GET was still being answered.
    EXPECT_EQ(putsDuringPoll, 0u);
    ASSERT_TRUE(pumpUntil([&] { return puts() == 1; }));
    EXPECT_TRUE(form->Composed.empty());
    EXPECT_EQ(form->pStatus->text(), "Sent Message to Orvanta Server");
    EXPECT_EQ(form->tbPolltimer->value(), 2);
}

TEST_F(MailMessagesTest, ClearFromTheStationEmptiesTheMessage) {
    key({60}, "E");
    send(StationPeer::text(MSG_OV_CLEAR, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return form->Composed.empty(); }));
    EXPECT_EQ(form->VWindow->padText(), "");
}

// A poll asks for messages after MTime, replays each new one to the station as broadcast records,
// and advances MTime to that message's stamp.
TEST_F(MailMessagesTest, NewMessageIsReplayedAsKeyingAndWordRecords) {
    form->tbPolltimer->setValue(5);
    service.add(978307300000, "CQ", fromB);
    form->Timer1Timer();
    EXPECT_EQ(requestUrls().back(), "GET http://127.0.0.1:8873/CQ/?ms1970=978307200000");
    ASSERT_TRUE(station.waitFor(MSG_BROADCAST, 5));
    const auto records = station.ofCode(MSG_BROADCAST);
    ASSERT_EQ(records.size(), 5u);
    // Each keying line becomes one record; the end value -500 stays at the end of the second line.
    EXPECT_EQ(records[0].morse(), (std::vector<std::int32_t>{60, -60, 180, -420}));
    EXPECT_EQ(records[1].morse(), (std::vector<std::int32_t>{180, -60, 60, -500}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Records are numbered from 1, and each carries the sender's call and the same tone and
        // colour.
        EXPECT_EQ(records[i].packet(), i + 1);
        EXPECT_EQ(records[i].bytes.size(), 496);
        EXPECT_EQ(records[i].call(), "B2");
        EXPECT_EQ(records[i].tone(), 750);
        EXPECT_EQ(records[i].colour(), 0xFFFFFF);
    }
    // After the keying lines, each word of the text follows as its own record with a trailing
    // space.
    EXPECT_EQ(records[2].morseText(), "CQ ");
    EXPECT_EQ(records[3].morseText(), "DE ");
    EXPECT_EQ(records[4].morseText(), "B2 ");  // the next message's text starts apart from it
    // The last word's record starts with -10, which keeps it apart from the next message's text.
    EXPECT_EQ(records[4].morse0(), -10);
    EXPECT_EQ(form->MTime, "978307300000");
    // A new message resets the poll value to 2, and the addressee box takes the sender, ready for
    // a reply.
    EXPECT_EQ(form->tbPolltimer->value(), 2);
    EXPECT_EQ(form->Timer1->interval(), 5000);  // the pause after this tick is still the old one
    EXPECT_EQ(form->eToCall->currentText(), "B2");
    EXPECT_EQ(form->pStatus->text(), "Waiting");

    station.forget();
    form->Timer1Timer();  // the same time again: nothing new
    EXPECT_TRUE(station.ofCode(MSG_BROADCAST).empty());
    // Each tick sets the interval from the poll value it found, then changes the value: here 2
    // gives 2000 ms, and the quiet poll raises the value to 3.
    EXPECT_EQ(form->Timer1->interval(), 2000);
    EXPECT_EQ(form->tbPolltimer->value(), 3);
}

// Replay sends one record, returns from the tick, and sends the rest off the clock at 5 ms steps,
// so the station's datagrams are handled in between.
TEST_F(MailMessagesTest, ReplayIsPacedByTheClockWhileTheStationIsServed) {
    // Clearing the hook means the fake clock moves only when the test advances it.
    station.whileWaiting = nullptr;  // time moves only here
    service.add(978307300000, "CQ", fromB);
    form->Timer1Timer();
    ASSERT_TRUE(station.waitFor(MSG_BROADCAST, 1));
    pumpBriefly();
    EXPECT_EQ(station.ofCode(MSG_BROADCAST).size(), 1u);  // the tick returned with the rest queued

    // The station is heard between two records: its keying is gathered, its channel taken.
    send(StationPeer::keyed({-3000, 60, -60, 180}, "A"));
    send(StationPeer::text(MSG_OV_CHANNEL, "TEST"));
    ASSERT_TRUE(pumpUntil([&] { return form->pChannel->text() == "TEST"; }));
    EXPECT_EQ(form->Composed.text, "A");
    EXPECT_EQ(station.ofCode(MSG_BROADCAST).size(), 1u);

    // At 4 ms after the first record, the next is not yet due.
    clock.advance(4);
    pumpBriefly();
    EXPECT_EQ(station.ofCode(MSG_BROADCAST).size(), 1u);
    for (std::size_t sent = 2; sent <= 5; ++sent) {
        clock.advance(1);
        ASSERT_TRUE(station.waitFor(MSG_BROADCAST, sent));
        clock.advance(4);
        pumpBriefly();
        EXPECT_EQ(station.ofCode(MSG_BROADCAST).size(), sent);  // 5 ms apart, one at a time
    }
    EXPECT_EQ(station.ofCode(MSG_BROADCAST).back().morseText(), "B2 ");
    EXPECT_EQ(form->pSendStatus->text(), "Connected to DALVO");
    EXPECT_TRUE(clock.sleeps().empty());  // no blocking pause
}

TEST_F(MailMessagesTest, QuietPollsGrowTheIntervalToSixty) {
    for (int i = 0; i < 60; ++i)
        form->Timer1Timer();
    // Quiet polls raise the value by one each time up to 60, which gives a 60-second interval.
    EXPECT_EQ(form->tbPolltimer->value(), 60);
    EXPECT_EQ(form->Timer1->interval(), 60000);
    form->tbPolltimer->setValue(300);
    form->Timer1Timer();
    // The cap applies only to growth, so a value set above 60 by hand is kept.
    EXPECT_EQ(form->tbPolltimer->value(), 300);
}

// Messages from the client's own call or from SERVER move MTime forward but are not replayed.
TEST_F(MailMessagesTest, OwnAndServerMessagesAdvanceTheTimeWithoutReplay) {
    service.add(978307300000, "CQ", "<DE>A1</DE><Orvanta>+60</Orvanta>");
    service.add(978307400000, "CQ", "<DE>SERVER</DE><Orvanta>+60</Orvanta>");
    form->Timer1Timer();
    form->Timer1Timer();
    pumpBriefly();
    EXPECT_TRUE(station.ofCode(MSG_BROADCAST).empty());
    EXPECT_EQ(form->MTime, "978307400000");
    EXPECT_EQ(form->tbPolltimer->value(), 2);
}

// An error status, an empty body and a 404 with a well-formed body all leave MTime unchanged, so
// the next poll asks from the same point rather than from the start.
TEST_F(MailMessagesTest, ErrorPagesAndEmptyRepliesNeverReplayTheHistory) {
    service.add(978307300000, "CQ", fromB);
    for (const HttpReply& bad : {HttpReply{500, "<html>error</html>"}, HttpReply{200, ""},
                                HttpReply{404, "<ms1970>978307300000</ms1970>" + fromB}}) {
        // The handler captures the current reply by reference; it is called only inside this
        // iteration's tick.
        http.handler = [&](const FakeHttpClient::Request&) { return bad; };
        form->Timer1Timer();
        EXPECT_EQ(form->MTime, "978307200000");
        EXPECT_EQ(form->pStatus->text(), "Comms Error checking Orvanta Server");
        EXPECT_EQ(form->Timer1->interval(), 5000);
    }
    pumpBriefly();
    EXPECT_TRUE(station.ofCode(MSG_BROADCAST).empty());
}

// With no time known the client makes no ms1970 poll, and it reports the failed request instead.
TEST_F(MailMessagesTest, NoPollFromAnEmptyTime) {
    form->MTime.clear();
    http.handler = [](const FakeHttpClient::Request&) { return HttpReply{503, "busy"}; };
    form->Timer1Timer();
    for (const auto& url : requestUrls())
        EXPECT_EQ(url.find("ms1970="), std::string::npos) << url;
    EXPECT_EQ(form->pStatus->text(), "Comms Error checking Orvanta Server");
}

TEST_F(MailMessagesTest, TagInAMessageTextCannotReplayItForever) {
    key({60}, "X<ms1970>5");
    command(MSG_OV_SEND);
    ASSERT_EQ(putBodies().size(), 1u);
    // No ms1970 tag appears in the posted body, whatever text was keyed; poll replies use that tag
    // to mark the time.
    EXPECT_EQ(putBodies()[0].find("<ms1970>"), std::string::npos);
}

TEST_F(MailMessagesTest, DamagedMorseValuesArePassedOverAndPlayedOnce) {
    // "+60-+60" gives 60 and 60, since the bare "-" is skipped. "+99999999999" does not fit in 32
    // bits and is dropped, which leaves -40. "+180" gives 180.
    service.add(978307300000, "CQ", "<DE>B2</DE><Orvanta>+60-+60\r\n+99999999999-40\r\n+180</Orvanta>");
    form->Timer1Timer();
    ASSERT_TRUE(station.waitFor(MSG_BROADCAST, 3));
    const auto records = station.ofCode(MSG_BROADCAST);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].morse(), (std::vector<std::int32_t>{60, 60}));
    EXPECT_EQ(records[1].morse(), (std::vector<std::int32_t>{-40}));
    EXPECT_EQ(records[2].morse(), (std::vector<std::int32_t>{180}));
    EXPECT_EQ(form->MTime, "978307300000");
    station.forget();
    // MTime already holds the message's stamp, so a second poll replays nothing.
    form->Timer1Timer();
    pumpBriefly();
    EXPECT_TRUE(station.ofCode(MSG_BROADCAST).empty());
}

// A channel change marks the channel's time as outstanding and makes the next tick due in 100 ms.
// That tick fetches the new channel's time and then polls from it, with the space in the channel
// name encoded as %20.
TEST_F(MailMessagesTest, ChannelChangeFetchesTheNewChannelsTimeFirst) {
    service.now = 978307900000;
    send(StationPeer::text(MSG_OV_CHANNEL, "My Net"));
    ASSERT_TRUE(pumpUntil([&] { return form->TimeOutstanding; }));
    EXPECT_EQ(form->Timer1->interval(), 100);
    form->Timer1Timer();
    EXPECT_EQ(requestUrls(), (std::vector<std::string>{"GET http://127.0.0.1:8873/My%20Net/time",
                                                       "GET http://127.0.0.1:8873/My%20Net/?ms1970=978307900000"}));
    ASSERT_TRUE(station.waitFor(MSG_OV_TIME));
    EXPECT_EQ(station.ofCode(MSG_OV_TIME).front().text(), "978307900000");
}

TEST_F(MailMessagesTest, PollingOffStopsTheTimerUntilAskedAgain) {
    form->cbPoll->setChecked(false);
    EXPECT_FALSE(form->Timer1->isActive());
    form->Timer1Timer();
    EXPECT_FALSE(form->Timer1->isActive());
    // With polling off, an explicit tick still polls once but does not restart the timer.
    EXPECT_EQ(http.requests().size(), 1u);  // the tick still polls
    send(StationPeer::text(MSG_OV_ERROR, "x"));
    ASSERT_TRUE(pumpUntil([&] { return form->Timer1->isActive(); }));  // each datagram re-arms it
}

// Play sends the view's keying as broadcasts under the client's own call and leaves the addressee
// as it was. Without the station link, it reports one error.
TEST_F(MailMessagesTest, PlayLeavesTheAddresseeAndNeedsTheLink) {
    form->eToCall->setEditText("B2");
    form->VWindow->ViewPad->setPlainText("+60-60+180-420\n+180-60+60");
    form->VWindow->bPlay->click();
    ASSERT_TRUE(station.waitFor(MSG_BROADCAST, 2));
    EXPECT_EQ(station.ofCode(MSG_BROADCAST)[0].call(), "A1");
    EXPECT_EQ(form->eToCall->currentText(), "B2");
    EXPECT_TRUE(errors.empty());

    form->CWConnected = false;
    form->VWindow->bPlay->click();
    ASSERT_EQ(errors.size(), 1u);
}

TEST_F(MailMessagesTest, ViewClearEmptiesTheMessageAndTellsTheStation) {
    key({60}, "E");
    form->VWindow->bClear->click();
    EXPECT_TRUE(form->Composed.empty());
    EXPECT_EQ(form->VWindow->padText(), "");
    ASSERT_TRUE(station.waitFor(MSG_OV_CLEAR));
    // Clearing from the view empties the message and tells the station with a Clear! datagram.
    EXPECT_EQ(station.ofCode(MSG_OV_CLEAR).front().text(), "Clear!");
}

// After a post whose answer is lost, the next send first looks for that post on the service. If it
// is there, only the new keying goes; if not, the old and new go together.
TEST_F(MailMessagesTest, PostWithoutAnAnswerIsPostedAgainOnlyWhenTheServiceLacksIt) {
    for (const bool storedAnyway : {true, false}) {
        SCOPED_TRACE(storedAnyway);
        service.messages.clear();
        http.clearRequests();
        key({60}, "E");
        bool answer = false;
        http.handler = [&](const FakeHttpClient::Request& r) {
            if (r.method == "PUT" && !answer) {
                answer = true;
                if (storedAnyway)
                    service.answer(r);
                // The timeout is thrown after the service may already have stored the post, so the
                // client cannot tell from the reply whether it arrived.
                throw HttpError("Operation too slow");
            }
            return service.answer(r);
        };
        command(MSG_OV_SEND);
        EXPECT_EQ(form->pStatus->text(), "Error sending Message to Orvanta");
        EXPECT_EQ(form->Composed.text, "E");
        key({-420, 180}, "T");
        command(MSG_OV_SEND);
        ASSERT_EQ(puts(), 2u);
        EXPECT_TRUE(form->Composed.empty());
        const std::string last = putBodies().back();
        // When the lost post was not stored, the old text E and the new T go together as ET; when
        // it was, only T is posted.
        EXPECT_EQ(last.find("<TextMail>ET</TextMail>") != std::string::npos, !storedAnyway);
        EXPECT_EQ(last.find("<TextMail>T</TextMail>") != std::string::npos, storedAnyway);
        EXPECT_EQ(service.messages.size(), storedAnyway ? 2u : 1u);
    }
}

TEST_F(MailMessagesTest, OverRefusedAsTooLargeIsDroppedAndTheNextGoes) {
    key({60}, "BIG");
    http.handler = [this](const FakeHttpClient::Request& r) {
        return r.method == "PUT" && r.body.find("BIG") != std::string::npos ? HttpReply{413, "too large"}
                                                                            : service.answer(r);
    };
    command(MSG_OV_SEND);
    // A 413 answer drops the message rather than keeping it for a retry, so it cannot block later
    // sends.
    EXPECT_EQ(form->pStatus->text(), "Message too large for the Orvanta Server: dropped");
    EXPECT_TRUE(form->Composed.empty());
    key({60}, "OK");
    command(MSG_OV_SEND);
    ASSERT_EQ(service.messages.size(), 1u);
    EXPECT_NE(service.messages[0].body.find("<TextMail>OK</TextMail>"), std::string::npos);
    EXPECT_EQ(form->pStatus->text(), "Sent Message to Orvanta Server");
}

TEST_F(MailMessagesTest, SplitMorsePartRefusedAsTooLargeIsNotShownAsSent) {
    form->Composed.morse = std::string(3000, '1');
    form->Composed.text = std::string(3000, 'T');
    http.handler = [this](const FakeHttpClient::Request& r) {
        return r.method == "PUT" && r.body.find("<Orvanta>") != std::string::npos ? HttpReply{413, "too large"}
                                                                                  : service.answer(r);
    };
    command(MSG_OV_SEND);
    // The keying part is refused, only the text part is stored, and the status reports the drop
    // rather than a successful send.
    ASSERT_EQ(service.messages.size(), 1u);  // the text part alone
    EXPECT_TRUE(form->Composed.empty());
    EXPECT_EQ(form->pStatus->text(), "Message too large for the Orvanta Server: dropped");
}

// A time from the service is refused on every path where one arrives: a poll, the head of a reply
// too large to read, the service clock read when no range is available, and a new channel's time.
// Each refusal leaves MTime unchanged.
TEST_F(MailMessagesTest, ServiceTimesFarPastTheClocksAreRefusedWhereverTheyCome) {
    const std::string farAhead = "9999999999999";
    enum class Path { PollWithItsClock, OversizedHead, OversizedWithoutRanges, ChannelTime };
    struct Case {
        Path path;
        bool badClock;   // the service's /time answers farAhead
        QString status;  // shown afterwards; empty where the poll goes on and shows "Waiting"
        std::string logged;  // follows the refused time in the log
    };
    const Case cases[] = {
        {Path::PollWithItsClock, true, "Bad time from the Orvanta Server", ", out of step with its earlier times"},
        {Path::OversizedHead, false, "Bad message time from the Orvanta Server", ", more than a day past its own clock"},
        {Path::OversizedWithoutRanges, true, "Bad time from the Orvanta Server", ", out of step with its earlier times"},
        {Path::ChannelTime, true, {}, ", out of step with its earlier times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.path));
        service.messages.clear();
        form->MTime = "978307200000";
        if (c.path == Path::ChannelTime) {
            send(StationPeer::text(MSG_OV_CHANNEL, "TEST"));
            ASSERT_TRUE(pumpUntil([&] { return form->TimeOutstanding; }));
        }
        const std::string channel = QStringToLatin1(form->pChannel->text());
        if (c.path == Path::PollWithItsClock)
            service.add(9999999999999, channel, fromB);
        bool sane = false;
        http.handler = [&](const FakeHttpClient::Request& r) {
            // Until the service turns sane, its clock reports the far time on the cases that ask
            // for a bad clock.
            if (!sane && c.badClock && r.url.ends_with("/time"))
                return HttpReply{200, "<ms1970>" + farAhead + "</ms1970>"};
            const bool oversized = c.path == Path::OversizedHead || c.path == Path::OversizedWithoutRanges;
            // On the oversized paths a full read fails as too large; only OversizedHead answers
            // the ranged read, with the far time in the reply's head.
            if (!sane && oversized && r.url.ends_with("ms1970=978307200000")) {
                const bool headOnly = std::any_of(r.headers.begin(), r.headers.end(),
                                                  [](const auto& h) { return h.first == "Range"; });
                if (c.path == Path::OversizedHead && headOnly)
                    return HttpReply{206, "<ms1970>" + farAhead + "</ms1970><msg><DE>B2</DE>"};
                throw HttpError("reply body larger than 1048576 bytes");
            }
            return service.answer(r);
        };
        const qsizetype logBefore = form->msgpad->logText().size();
        form->Timer1Timer();
        EXPECT_EQ(form->MTime, "978307200000");
        // The log names the refused time followed by the reason for the case.
        EXPECT_TRUE(form->msgpad->logText().mid(logBefore).contains(Latin1ToQString(farAhead + c.logged)));
        if (!c.status.isEmpty()) {
            EXPECT_EQ(form->pStatus->text(), c.status);
        }
        // What the service stamps after the position kept still plays once it answers sanely.
        sane = true;
        service.messages.clear();
        service.add(978307300000, channel, fromB);
        station.forget();
        form->Timer1Timer();
        EXPECT_EQ(form->MTime, "978307300000");
        // After the refusal, a message stamped after the kept position still plays.
        EXPECT_TRUE(station.waitFor(MSG_BROADCAST, 5));
    }
}

// A message stamped far beyond the service's clock is refused. The client checks that clock, keeps
// MTime, and still plays a later stored message that is valid.
TEST_F(MailMessagesTest, TimeFarBeyondTheServiceClockIsRefusedAndLaterMessagesStillPlay) {
    service.add(99999999999999, "CQ", fromB);
    form->Timer1Timer();
    EXPECT_EQ(form->MTime, "978307200000");
    EXPECT_EQ(form->pStatus->text(), "Bad message time from the Orvanta Server");
    EXPECT_EQ(requestUrls().back(), "GET http://127.0.0.1:8873/CQ/time");  // the service's clock asked
    service.messages.insert(service.messages.begin(), {978307300000, "CQ", fromB});
    form->Timer1Timer();
    EXPECT_EQ(form->MTime, "978307300000");
    EXPECT_TRUE(station.waitFor(MSG_BROADCAST, 5));
}

// A poll reply too large to read is passed over, never replayed, and the position moves past it.
TEST_F(MailMessagesTest, ReplyTooLargeToReadIsPassedOver) {
    // With ranges, the message's own time from the head of its reply; without, the service's time.
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges);
        service.messages.clear();
        service.now = 978307400000;
        form->MTime = "978307200000";
        service.add(978307300000, "CQ", "<msg><DE>B2</DE>...");
        http.handler = [&](const FakeHttpClient::Request& r) {
            const bool headOnly = std::any_of(r.headers.begin(), r.headers.end(), [](const auto& h) {
                // Only a ranged request for the first 1024 bytes gets the reply's head.
                return h.first == "Range" && h.second == "bytes=0-1023";
            });
            if (r.url.find("ms1970=978307200000") != std::string::npos) {
                if (ranges && headOnly)
                    return HttpReply{206, "<ms1970>978307300000</ms1970><msg><DE>B2</DE>"};
                throw HttpError("reply body larger than 1048576 bytes");
            }
            return service.answer(r);
        };
        form->Timer1Timer();
        // With ranges the position is the message's own stamp from the head; without them it is
        // the service's current time, 978307400000.
        EXPECT_EQ(form->MTime, ranges ? "978307300000" : "978307400000");
        EXPECT_EQ(form->pStatus->text(), "Message too large to read: passed over");
        form->Timer1Timer();  // and the poll goes on from there
        EXPECT_EQ(form->pStatus->text(), "Waiting");
    }
}

TEST_F(MailMessagesTest, LostPostIsFoundPastAMessageTooLargeToRead) {
    // The service stores another station's message too large to read, then the post, whose
    // answer is lost; it sends ranges, so the check steps past the large one by its stamp.
    const std::string large = "<msg><DE>B2</DE><TextMail>LARGE";
    key({60}, "E");
    bool lost = false;
    http.handler = [&](const FakeHttpClient::Request& r) {
        if (r.method == "PUT" && !lost) {
            lost = true;
            // The large message is stamped before the post, so the check must step past it to find
            // the post.
            service.add(++service.now, "CQ", large);
            service.answer(r);
            throw HttpError("Operation too slow");
        }
        HttpReply reply = service.answer(r);
        if (r.method == "GET" && reply.body.find(large) != std::string::npos) {
            const bool headOnly = std::any_of(r.headers.begin(), r.headers.end(),
                                              [](const auto& h) { return h.first == "Range"; });
            if (!headOnly)
                throw HttpError("reply body larger than 1048576 bytes");
            // The ranged answer keeps the body up to 10 characters into the large message, which
            // is enough to read its stamp.
            reply = {206, reply.body.substr(0, reply.body.find(large) + 10)};
        }
        return reply;
    };
    command(MSG_OV_SEND);
    EXPECT_EQ(form->pStatus->text(), "Error sending Message to Orvanta");
    key({-420, 180}, "T");
    command(MSG_OV_SEND);
    ASSERT_EQ(puts(), 2u);
    // The lost post was found, so only T is posted, and the service holds three messages: the
    // large one, E and T.
    EXPECT_NE(putBodies().back().find("<TextMail>T</TextMail>"), std::string::npos);
    EXPECT_TRUE(form->Composed.empty());
    EXPECT_EQ(service.messages.size(), 3u);
}

TEST_F(MailMessagesTest, CheckThatCannotFinishGivesUpAfterThreeSends) {
    // The post is lost on the way, and the service answers every read of the channel with an
    // error page: whether the post was stored cannot be told.
    key({60}, "E");
    bool lost = false;
    http.handler = [&](const FakeHttpClient::Request& r) {
        if (r.method == "PUT" && !lost) {
            lost = true;
            throw HttpError("Operation too slow");
        }
        if (r.method == "GET" && r.url.find("?ms1970=") != std::string::npos)
            return HttpReply{500, "internal error"};
        return service.answer(r);
    };
    // This first send is lost on the way, and the service never stores it.
    command(MSG_OV_SEND);
    for (int send = 1; send <= 2; ++send) {
        SCOPED_TRACE(send);
        // The second and third sends each stop at the unreadable channel and keep the message.
        command(MSG_OV_SEND);
        EXPECT_EQ(form->pStatus->text(), "Error sending Message to Orvanta");
        EXPECT_EQ(form->Composed.text, "E");
    }
    key({-420, 180}, "T");
    // The fourth send gives up the check and posts E and T together, so the service holds the text
    // once.
    command(MSG_OV_SEND);
    EXPECT_EQ(form->pStatus->text(), "Sent Message to Orvanta Server");
    ASSERT_EQ(service.messages.size(), 1u);
    EXPECT_NE(service.messages[0].body.find("<TextMail>ET</TextMail>"), std::string::npos);
    EXPECT_TRUE(form->msgpad->logText().contains("could not be told in 3 tries"));
}
