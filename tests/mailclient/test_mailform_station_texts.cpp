// The station's channel and call sign through real datagrams from a test station: a channel that
// is not a plain name is refused and leaves the requests where they were; control characters of
// a call sign are neither shown nor posted.
#include "mail_fixture.h"

#include "common/latin1.h"
#include "mailclient/MessageForm.h"
#include "mailclient/engine/station_texts.h"

using namespace mail_testing;
using namespace cw;

// Each test starts after the base setup and connectAll, and reads its results from the form's
// widgets, its log pad and the recorded requests.
class StationTextsTest : public MailClientTest {
  protected:
    void SetUp() override {
        MailClientTest::SetUp();
        connectAll();
    }
    QString logText() const { return form->msgpad->logText(); }
};

TEST_F(StationTextsTest, ChannelThatIsNotAPlainNameIsRefusedAndRequestsStayOnTheChannel) {
    // The names are dot paths, a slash, percent-encoded dots, query and fragment marks, ESC and
    // CSI sequences, a line end, the empty name and 101 characters, one past what the plain-name
    // check accepts. "\x9b" "1m" is split so the hex escape does not take the 1.
    const std::string bad[] = {".", "..", "a/b", "%2e%2e", "x?y", "x#y", "C\x1bQ", "\x1b[2J", "CQ\r\n",
                               "\x9b" "1m", "", std::string(101, 'C')};
    for (const std::string& channel : bad) {
        const QString line = Latin1ToQString("The channel \"" + mail::visibleBytes(channel) +
                                             "\" from DALVO is refused: " + std::string(mail::PLAIN_CHANNEL_RULE) +
                                             "; the channel stays CQ");
        // This is set before each datagram so the check below shows that a refusal leaves the
        // interval alone; only the plain name at the end drops it to 100.
        form->Timer1->setInterval(5000);
        send(StationPeer::text(MSG_OV_CHANNEL, channel));
        ASSERT_TRUE(pumpUntil([&] { return logText().contains(line); })) << mail::visibleBytes(channel);
        EXPECT_EQ(form->pChannel->text(), "CQ");
        EXPECT_EQ(form->pSendStatus->text(), "Channel from DALVO refused: not a plain name");
        EXPECT_EQ(form->pSendStatus->palette().color(QPalette::Window), QColor(Qt::red));
        EXPECT_EQ(form->Timer1->interval(), 5000) << "no time is fetched for a refused channel";
        EXPECT_FALSE(form->TimeOutstanding);
    }
    // After every refusal, neither ESC nor CSI appears raw in the log, only as escapes.
    EXPECT_FALSE(logText().contains(QChar(0x1b)));
    EXPECT_FALSE(logText().contains(QChar(0x9b)));

    // Running the tick by hand sends the requests now. Each must still be a GET on the CQ path, so
    // no refused name reached a URL.
    form->Timer1Timer();
    for (const std::string& url : requestUrls())
        EXPECT_EQ(url.rfind("GET http://127.0.0.1:8873/CQ/", 0), 0u) << url;

    // A plain name is taken as before.
    send(StationPeer::text(MSG_OV_CHANNEL, "MY CH"));
    ASSERT_TRUE(pumpUntil([&] { return form->pChannel->text() == "MY CH"; }));
    EXPECT_TRUE(form->TimeOutstanding);
    EXPECT_EQ(form->Timer1->interval(), 100);
}

TEST_F(StationTextsTest, CallSignIsShownAndPostedWithoutControlCharacters) {
    // The literal is split after "\x07" because b is a hex digit and would join the escape.
    send(StationPeer::text(MSG_OV_CALLSIGN, "\x1b[31ma1\x07" "b\x9b"));
    // The control bytes are dropped and the letters are shown in upper case.
    ASSERT_TRUE(pumpUntil([&] { return form->pCallsign->text() == "[31MA1B"; }));
    EXPECT_TRUE(logText().contains("Control characters were left out of the call sign "
                                   "\"\\x1b[31ma1\\x07b\\x9b\" from DALVO"));

    // Keying with text gives the form something composed for Send to post.
    send(StationPeer::keyed({-3000, 60}, "E"));
    ASSERT_TRUE(pumpUntil([&] { return !form->Composed.empty(); }));
    http.clearRequests();
    send(StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : http.requests())
            if (r.method == "PUT")
                return true;
        return false;
    }));
    for (const auto& r : http.requests())
        if (r.method == "PUT") {
            EXPECT_NE(r.body.find("<DE>[31MA1B</DE>"), std::string::npos) << r.body;
            // Line ends may remain because the Morse part is laid out on lines; any other control
            // byte fails.
            for (const char c : r.body)
                EXPECT_FALSE(mail::controlByte(c) && c != '\n' && c != '\r') << mail::visibleBytes(r.body);
        }
}
