// The station's side of the mail-client link end to end over real UDP sockets on 127.0.0.1,
// against a test peer that stands in for the mail client: Connect and Disconnect, the answers
// to the greeting, the channel lists, the commands the station sends and those it takes.
#include "mail_link_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUdpSocket>

using namespace mail_testing;

namespace {

// Message codes of the datagrams exchanged with the mail client.
constexpr std::uint16_t LOGOFF = 2, BROADCAST = 3, ALIVE = 20, ADDR = 21, PORT = 22, CHANNEL = 23,
                        CALLSIGN = 24, CONFIG_ERROR = 27, EXIT = 28, SEND = 29, WORD = 31, TIME = 33, CLEAR = 34;

class MailLinkTest : public ::testing::Test {
  protected:
    void SetUp() override { s.StartMailTab(); }
    cw::Tcwpad& pad() { return *s.pad; }
    cw::TUDPConn& conn() { return *s.pad->UDPConn; }
    QStringList Items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Takes up to n datagrams from the peer, checks that each is OV_TEXT_SIZE long, and returns
    // each one's code and text.
    std::vector<std::pair<std::uint16_t, std::string>> TakeTexts(std::size_t n) {
        std::vector<std::pair<std::uint16_t, std::string>> out;
        for (const auto& d : s.peer.Take(n)) {
            EXPECT_EQ(d.bytes.size(), OV_TEXT_SIZE);
            out.emplace_back(d.code(), OVTextOf(d));
        }
        return out;
    }
    // A closed link shows OVConnected false and the status Off Line, with Disconnect checked and
    // the reflector tab back. Server and port are editable again, the pad's channel list is hidden
    // and sbConnected is disabled.
    void ExpectLinkDown() {
        EXPECT_FALSE(pad().OVConnected);
        EXPECT_EQ(conn().pOVPacketCount->text(), "Off Line");
        EXPECT_TRUE(conn().bOVDisconnect->isChecked());
        EXPECT_TRUE(conn().PageControl1->isTabVisible(0)) << "the reflector tab is back";
        EXPECT_TRUE(conn().cbOVServer->isEnabled());
        EXPECT_TRUE(conn().seOVPort->isEnabled());
        EXPECT_TRUE(pad().cbOVChannels->isHidden());
        EXPECT_FALSE(pad().sbConnected->isEnabled());
    }

    MailLinkedStation s;
};

// Connect launches the client once through the shell, from the station's folder with no
// parameters. It marks the link Connected, hides the reflector tab and the connection window,
// locks server and port, and disables Send.
TEST_F(MailLinkTest, ConnectStartsTheClientOnceAndWaitsForItsGreeting) {
    conn().show();
    s.Connect();
    ASSERT_EQ(s.shell.calls.size(), 1u);
    EXPECT_EQ(s.shell.calls[0].fileName, s.Path("orvantaclient"));
    EXPECT_EQ(s.shell.calls[0].params, "");
    EXPECT_EQ(s.shell.calls[0].defaultDir, s.folder->path());

    EXPECT_TRUE(pad().OVConnected);
    EXPECT_EQ(conn().pOVPacketCount->text(), "Connected");
    EXPECT_TRUE(conn().bOVConnect->isChecked());
    EXPECT_FALSE(conn().PageControl1->isTabVisible(0)) << "the reflector tab is hidden";
    EXPECT_FALSE(conn().isVisible());
    EXPECT_FALSE(conn().cbOVServer->isEnabled());
    EXPECT_FALSE(conn().seOVPort->isEnabled());
    EXPECT_FALSE(pad().bSend->isEnabled());
    EXPECT_EQ(Items(conn().cbOVServer), QStringList{"mail.test"});
    EXPECT_TRUE(s.peer.TakeAll().empty()) << "the client speaks first";

    // Connect again while the link is up: no second client, the link stays as it is.
    s.Connect();
    // A second Connect launches nothing and keeps the link as it was, and a greeting still gets
    // its four answers.
    EXPECT_EQ(s.shell.calls.size(), 1u);
    EXPECT_TRUE(pad().OVConnected);
    s.Send(OVText(ALIVE, "ALIVE!"));
    EXPECT_EQ(s.peer.Take(4).size(), 4u);
}

TEST_F(MailLinkTest, GreetingIsAnsweredAfreshEachTime) {
    s.Connect();
    s.Send(OVText(ALIVE, "ALIVE!"));
    const std::vector<std::pair<std::uint16_t, std::string>> full = {
        {ADDR, "mail.test"}, {PORT, "8873"}, {CHANNEL, "CQ"}, {CALLSIGN, "G4ABC"}};
    // The greeting is answered in the order address, port, channel, call sign, all read from the
    // form when each greeting arrives.
    EXPECT_EQ(TakeTexts(4), full);

    // The user empties the call sign: the next greeting gets the error; typed again, it completes.
    conn().cbOVCallsign->setEditText("");
    // An empty call sign replaces the whole answer with a single CONFIG_ERROR datagram; once the
    // call sign is typed again, the four answers come back.
    s.Send(OVText(ALIVE, "ALIVE!"));
    EXPECT_EQ(TakeTexts(1), (std::vector<std::pair<std::uint16_t, std::string>>{{CONFIG_ERROR, "DALVO Config ERROR"}}));
    EXPECT_TRUE(s.peer.TakeAll().empty());
    conn().cbOVCallsign->setEditText("G4ABC");
    s.Send(OVText(ALIVE, "ALIVE!"));
    EXPECT_EQ(TakeTexts(4), full);
}

TEST_F(MailLinkTest, ChannelListFillsBothListsAndOnlyAUsersPickIsSent) {
    s.Connect();
    // A channel list from the client fills both combo boxes, selects the first entry and shows the
    // pad's list.
    s.Send(OVText(CHANNEL, "<channels><channel>A</channel><channel>B B</channel></channels>"));
    EXPECT_EQ(Items(conn().cbOVChannels), (QStringList{"A", "B B"}));
    EXPECT_EQ(Items(pad().cbOVChannels), (QStringList{"A", "B B"}));
    EXPECT_EQ(pad().cbOVChannels->currentText(), "A");
    EXPECT_FALSE(pad().cbOVChannels->isHidden());
    EXPECT_TRUE(s.peer.TakeAll().empty()) << "filling the lists sends nothing back";

    // A user's pick in either list sends one CHANNEL datagram with that name and moves the other
    // list to the same entry.
    QTest::keyClick(pad().cbOVChannels, Qt::Key_End);
    EXPECT_EQ(TakeTexts(1), (std::vector<std::pair<std::uint16_t, std::string>>{{CHANNEL, "B B"}}));
    EXPECT_EQ(conn().cbOVChannels->currentText(), "B B");
    QTest::keyClick(conn().cbOVChannels, Qt::Key_Home);
    EXPECT_EQ(TakeTexts(1), (std::vector<std::pair<std::uint16_t, std::string>>{{CHANNEL, "A"}}));
    EXPECT_EQ(pad().cbOVChannels->currentText(), "A");
    EXPECT_TRUE(s.peer.TakeAll().empty());

    // The greeting tells the channel chosen now.
    s.Send(OVText(ALIVE, "ALIVE!"));
    EXPECT_EQ(TakeTexts(4)[2], (std::pair<std::uint16_t, std::string>{CHANNEL, "A"}));
}

// Both lists name the channel the client polls: the one last sent to it, kept as an item when
// the service's list lacks it.
TEST_F(MailLinkTest, ChannelListShowsTheChannelTheClientPolls) {
    struct Case {
        const char* picked; // sent with the greeting
        const char* list;
        QStringList items;
    };
    const Case cases[] = {
        {"B", "<channel>A</channel><channel>B</channel>", {"A", "B"}},
        {"CQ", "<channel>C00000</channel><channel>TEST</channel>", {"CQ", "C00000", "TEST"}},
        {"CQ", "no channels", {"CQ"}},
    };
    s.Connect();
    // Each case leaves picked as the only item and lets the greeting send it, then receives the
    // list. A picked channel missing from the list is put first, and text without channel tags
    // leaves just picked.
    for (const Case& c : cases) {
        conn().cbOVChannels->clear();
        conn().cbOVChannels->addItem(c.picked);
        s.Send(OVText(ALIVE, "ALIVE!"));
        EXPECT_EQ(TakeTexts(4)[2], (std::pair<std::uint16_t, std::string>{CHANNEL, c.picked}));
        s.Send(OVText(CHANNEL, c.list));
        for (QComboBox* box : {conn().cbOVChannels, pad().cbOVChannels}) {
            EXPECT_EQ(Items(box), c.items) << c.list;
            EXPECT_EQ(box->currentText(), c.picked) << c.list;
        }
        EXPECT_TRUE(s.peer.TakeAll().empty()) << "filling the lists sends nothing back";
    }
    // A pick from the bar is what the client polls from then on: a new list keeps it.
    s.Send(OVText(CHANNEL, "<channel>A</channel><channel>CQ</channel>"));
    QTest::keyClick(pad().cbOVChannels, Qt::Key_Home);
    EXPECT_EQ(TakeTexts(1)[0].second, "A");
    // After A is picked from the bar, a list holding only Z still keeps A, first and current.
    s.Send(OVText(CHANNEL, "<channel>Z</channel>"));
    EXPECT_EQ(Items(pad().cbOVChannels), (QStringList{"A", "Z"}));
    EXPECT_EQ(pad().cbOVChannels->currentText(), "A");
}

// Send sends SEND and Clear sends CLEAR, both with the text "Send Text!", and each disables Send.
// Clear also empties the pad and LastCallsign. From the client, TIME is stored verbatim in
// OVServerTime, and CLEAR disables Send without closing the link.
TEST_F(MailLinkTest, SendClearAndTheClientsTimeAndClear) {
    s.Connect();
    pad().bSend->setEnabled(true);
    QTest::mouseClick(pad().bSend, Qt::LeftButton);
    EXPECT_EQ(TakeTexts(1), (std::vector<std::pair<std::uint16_t, std::string>>{{SEND, "Send Text!"}}));
    EXPECT_FALSE(pad().bSend->isEnabled());

    pad().MorsePad->setPlainText("12:00  DE  G4ABC\nCQ");
    pad().LastCallsign = "G4ABC";
    pad().bSend->setEnabled(true);
    QTest::mouseClick(pad().bClearOV, Qt::LeftButton);
    EXPECT_EQ(TakeTexts(1), (std::vector<std::pair<std::uint16_t, std::string>>{{CLEAR, "Send Text!"}}));
    EXPECT_FALSE(pad().bSend->isEnabled());
    EXPECT_EQ(s.PadText(), "");
    EXPECT_EQ(pad().LastCallsign, "");

    s.Send(OVText(TIME, "1700000000000"));
    EXPECT_EQ(conn().OVServerTime, "1700000000000");
    pad().bSend->setEnabled(true);
    s.Send(OVText(CLEAR, "Clear!"));
    EXPECT_FALSE(pad().bSend->isEnabled());
    EXPECT_TRUE(pad().OVConnected);
}

// With word sending, one dit after a 500 ms gap goes out as a single 496-byte BROADCAST record
// carrying the call sign and no text. The 3000 ms gap then ends the word with a WORD datagram, and
// the break-in timeout sends exactly one SEND.
TEST_F(MailLinkTest, KeyingGoesToTheClientWithWordEndsAndTheSendAtBreakIn) {
    pad().SettingsForm->rbWordSend->setChecked(true);
    pad().SettingsForm->rbManualSend->setChecked(false);
    s.Connect();
    s.FocusPad();
    s.Gap(500);
    s.Key(100); // E
    s.Gap(3000);
    const auto keyed = s.peer.Take(2);
    ASSERT_EQ(keyed.size(), 2u);
    EXPECT_EQ(keyed[0].code(), BROADCAST) << "one copy of the character";
    EXPECT_EQ(keyed[0].bytes.size(), 496);
    EXPECT_EQ(keyed[0].callsign(), "G4ABC");
    EXPECT_EQ(keyed[0].text(), "") << "no text unless the user chose to send it";
    EXPECT_EQ(keyed[1].code(), WORD);
    EXPECT_EQ(keyed[1].bytes.size(), OV_TEXT_SIZE);

    pad().Button1Click(); // the break-in timeout
    int sends = 0;
    for (const auto& d : s.peer.TakeAll())
        sends += d.code() == SEND;
    EXPECT_EQ(sends, 1);
}

// With manual sending, the keyed character enables Send, but the break-in timeout sends no SEND.
TEST_F(MailLinkTest, ManualSendingWaitsForTheSendButton) {
    pad().SettingsForm->rbManualSend->setChecked(true);
    s.Connect();
    s.FocusPad();
    s.Gap(500);
    s.Key(100);
    s.Gap(400);
    EXPECT_TRUE(pad().bSend->isEnabled());
    pad().Button1Click();
    for (const auto& d : s.peer.TakeAll())
        EXPECT_NE(d.code(), SEND);
}

TEST_F(MailLinkTest, ClientsExitClosesTheLink) {
    s.Connect();
    // The port is read while the link is up so it can still be addressed after the close.
    const std::uint16_t port = s.StationPort();
    s.Send(OVText(CHANNEL, "<channel>A</channel>"));
    // An EXIT from the client closes the link without a LOGOFF back, and the old port no longer
    // answers a greeting.
    s.Send(OVText(EXIT, "EXIT!"));
    ExpectLinkDown();
    EXPECT_TRUE(s.peer.TakeAll().empty()) << "no log-off to a client that left";
    s.peer.SendTo(port, OVText(ALIVE, "ALIVE!"));
    EXPECT_TRUE(s.peer.TakeAll().empty());
}

TEST_F(MailLinkTest, DisconnectLogsOffAndTheSocketCloses) {
    s.Connect();
    const std::uint16_t port = s.StationPort();
    // Disconnect sends a 4-byte LOGOFF, closes the link and stops answering on the old port.
    QTest::mouseClick(conn().bOVDisconnect, Qt::LeftButton);
    const auto got = s.peer.Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), LOGOFF);
    EXPECT_EQ(got[0].bytes.size(), 4);
    ExpectLinkDown();
    s.peer.SendTo(port, OVText(ALIVE, "ALIVE!"));
    EXPECT_TRUE(s.peer.TakeAll().empty());
}

TEST_F(MailLinkTest, OnlyWholeTextDatagramsFromTheClientsPortAreTaken) {
    s.ownAddress.networks.push_back({QHostAddress("127.0.0.2"), 8});  // another address of this computer
    s.Connect();
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(OVText(ALIVE, "ALIVE!"), QHostAddress::LocalHost, s.StationPort());
    stranger.writeDatagram(OVText(EXIT, "EXIT!"), QHostAddress::LocalHost, s.StationPort());
    wire::Peer::Settle();
    EXPECT_TRUE(pad().OVConnected) << "an exit from another port is not the client's";
    // Another program on another local address, with the client's port: not the client either.
    QUdpSocket otherAddress;
    ASSERT_TRUE(otherAddress.bind(QHostAddress("127.0.0.2"), s.peer.port()));
    otherAddress.writeDatagram(OVText(EXIT, "EXIT!"), QHostAddress::LocalHost, s.StationPort());
    wire::Peer::Settle();
    EXPECT_TRUE(pad().OVConnected) << "the client sends from 127.0.0.1 only";

    // Greetings of 2, 4, 503, 505 and 760 bytes and a 4-byte exit are all ignored, so no answer
    // follows and the link stays up.
    for (const int length : {2, 4, 503, 505, 760}) {
        QByteArray d = OVText(ALIVE, "ALIVE!");
        d.resize(length, '\0');
        s.Send(d);
    }
    QByteArray shortExit = OVText(EXIT, "EXIT!");
    shortExit.resize(4);
    s.Send(shortExit);
    EXPECT_TRUE(s.peer.TakeAll().empty()) << "no answer to a greeting of the wrong length";
    EXPECT_TRUE(pad().OVConnected);
}

// An empty call sign gives one error message and the status Error! without launching the client. A
// missing client program gives Failed! and disables Connect. A port already bound elsewhere gives
// Failed!, leaves Connect enabled and launches nothing. A failed shell launch gives Failed! and
// leaves the link closed.
TEST(MailLinkRefused, MissingCallsignClientOrPort) {
    {
        MailLinkedStation s;
        s.StartMailTab("");
        s.Connect();
        ASSERT_EQ(s.messages.size(), 1u);
        EXPECT_EQ(s.messages[0].kind, cw::MessageKind::Error);
        EXPECT_EQ(s.messages[0].text, "Missing callsign!");
        EXPECT_EQ(s.pad->UDPConn->pOVPacketCount->text(), "Error!");
        EXPECT_TRUE(s.pad->UDPConn->bOVDisconnect->isChecked());
        EXPECT_TRUE(s.shell.calls.empty());
        EXPECT_FALSE(s.pad->OVConnected);
    }
    {
        MailLinkedStation s;
        s.StartMailTab();
        QFile::remove(s.Path("orvantaclient"));
        s.Connect();
        EXPECT_EQ(s.pad->UDPConn->pOVPacketCount->text(), "Failed!");
        EXPECT_FALSE(s.pad->UDPConn->bOVConnect->isEnabled());
        EXPECT_TRUE(s.shell.calls.empty());
        EXPECT_FALSE(s.pad->OVConnected);
    }
    {
        // Another program holds the station's port: no client is left running behind it.
        QUdpSocket holder;
        ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
        MailLinkedStation s;
        s.mailLinkPort = holder.localPort();
        s.StartMailTab();
        s.Connect();
        EXPECT_EQ(s.pad->UDPConn->pOVPacketCount->text(), "Failed!");
        EXPECT_TRUE(s.pad->UDPConn->bOVConnect->isEnabled());
        EXPECT_TRUE(s.shell.calls.empty());
        EXPECT_FALSE(s.pad->OVConnected);
    }
    {
        MailLinkedStation s;
        s.shell.result = false; // the client could not be started
        s.StartMailTab();
        s.Connect();
        EXPECT_EQ(s.pad->UDPConn->pOVPacketCount->text(), "Failed!");
        EXPECT_FALSE(s.pad->OVConnected);
        EXPECT_FALSE(s.pad->UDPConn->Link().IsOpen());
    }
}

// With the link down, Clear empties the pad and LastCallsign and sends nothing.
TEST(MailLinkDown, ClearWithTheLinkDownOnlyClearsThePad) {
    MailLinkedStation s;
    s.StartMailTab();
    s.pad->MorsePad->setPlainText("text");
    s.pad->LastCallsign = "X";
    QTest::mouseClick(s.pad->bClearOV, Qt::LeftButton);
    EXPECT_EQ(s.PadText(), "");
    EXPECT_EQ(s.pad->LastCallsign, "");
    EXPECT_TRUE(s.peer.TakeAll().empty());
}

} // namespace
