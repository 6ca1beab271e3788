// The reflector link end to end over real UDP sockets on 127.0.0.1: what the station puts on the
// wire when it connects, keeps alive, keys and leaves, and what it does with what arrives.
#include "link_fixture.h"

#include "common/cwconst.h"
#include "platform/fake_udp_endpoint.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

using namespace link_testing;

namespace {

// FREQ, LOGOFF and BROADCAST are the codes the tests read back with code(). A FREQ datagram is the
// 4-byte channel join, a LOGOFF datagram carries the channel being left, and a BROADCAST datagram
// is a 496-byte record.
constexpr std::uint16_t FREQ = 4;
constexpr std::uint16_t LOGOFF = 2;
constexpr std::uint16_t BROADCAST = 3;

// Every test starts from a station that StartLinked has brought up, with "Hello World!" as its
// comment, which is why the status texts read "QRV : Hello World!". Each test calls Connect itself
// when it needs the link.
class ReflectorLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.StartLinked();
        s.pad->eComment->setText("Hello World!");
    }
    cw::Tcwpad& pad() { return *s.pad; }
    cw::TUDPConn& conn() { return *s.pad->UDPConn; }
    // Reads the pad's progress level, which these tests treat as the number of received records
    // waiting for playback. A value that stays put after a Send means the datagram was not queued.
    int RingBacklog() { return pad().GetProgressLevel(); }
    // Copies a list box's item texts in row order, so a whole column can be checked against one
    // QStringList.
    QStringList Column(QListWidget* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text();
        return out;
    }

    LinkedStation s;
};

// Before connecting, TxPacket is 1. Connecting sends exactly four datagrams in order: the FREQ
// join, the call-sign broadcast, and the status record twice.
TEST_F(ReflectorLinkTest, ConnectJoinsTheChannelAndAnnouncesCallSignAndStatus) {
    ASSERT_EQ(pad().TxPacket, 1u);
    s.Connect();
    const auto got = s.peer.Take(4);
    ASSERT_EQ(got.size(), 4u);

    EXPECT_EQ(got[0].bytes.size(), 4);
    EXPECT_EQ(got[0].code(), FREQ);
    EXPECT_EQ(got[0].channel(), 1000);

    // The 16-bit field at offset 2 holds 492, which is the datagram's 496 bytes less its first
    // four.
    ASSERT_EQ(got[1].bytes.size(), 496);
    EXPECT_EQ(got[1].code(), BROADCAST);
    EXPECT_EQ(wire::U16(got[1].bytes, 2), 492);
    EXPECT_EQ(got[1].callsign(), "AB1CD");
    // Starting from TxPacket 1, the call-sign record must carry 3. The status copies that follow
    // carry 4, which is also what the packet-count panel shows afterwards.
    EXPECT_EQ(got[1].packet(), 3u) << "the join consumed 2";
    EXPECT_TRUE(got[1].timed());
    EXPECT_EQ(got[1].text(), "");
    EXPECT_EQ(got[1].colour(), 0x00FFFF);

    // Both status copies carry the same number 4, so a receiver that filters by number shows only
    // one of them.
    for (int i : {2, 3}) {
        ASSERT_EQ(got[i].bytes.size(), 496);
        EXPECT_EQ(got[i].packet(), 4u) << "two copies, one number";
        EXPECT_TRUE(got[i].timed());
        EXPECT_EQ(got[i].text(), "QRV : Hello World!");
        EXPECT_EQ(got[i].morseIdx(), 0);
    }
    EXPECT_TRUE(s.peer.TakeAll().empty());

    EXPECT_TRUE(pad().Connected);
    EXPECT_EQ(conn().pPacketCount->text(), "4");
    EXPECT_FALSE(conn().isVisible());
    // In Qt a child counts as visible only while its window is shown. The check therefore also
    // passes for a pad that was never shown offscreen.
    EXPECT_TRUE(pad().sbChannel->isVisible() || !pad().isVisible());
    EXPECT_TRUE(pad().sbCallsign->isEnabled());
    EXPECT_FALSE(conn().cbRemote->isEnabled());
    EXPECT_FALSE(conn().PageControl1->isTabVisible(1)) << "the mail tab is hidden";
    EXPECT_EQ(s.callList->windowTitle(), "Channel : 1000");
    EXPECT_EQ(Column(s.callList->CallBox), QStringList{"AB1CD"});
    EXPECT_EQ(Column(s.callList->ActivityBox), QStringList{"QRV : Hello World!"});
    // Index 0 means the address just connected to is put at the top of the remote-address history.
    EXPECT_EQ(conn().cbRemote->findText("127.0.0.1"), 0) << "the address joins the history";
}

// Calling Timer2Timer directly does what the 30 s tick would do. Each call must resend the join,
// the call sign and two status copies.
TEST_F(ReflectorLinkTest, TheKeepAliveRepeatsEveryThirtySecondsWithNumbersInStep) {
    s.Connect();
    s.peer.Take(4);
    EXPECT_TRUE(pad().Timer2->isActive());
    EXPECT_EQ(pad().Timer2->interval(), 30000);

    pad().Timer2Timer(); // the tick 30 s later
    const auto got = s.peer.Take(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].code(), FREQ);
    EXPECT_EQ(got[1].packet(), 6u);
    EXPECT_EQ(got[2].packet(), 7u);
    EXPECT_EQ(got[3].packet(), 7u);

    // At 0xFFFFFFFF the counter goes back to 1 rather than to 0 or 2. The call-sign record then
    // carries 3, the same number as on the first connect.
    pad().TxPacket = 0xFFFFFFFFu;
    pad().Timer2Timer();
    const auto wrapped = s.peer.Take(4);
    ASSERT_EQ(wrapped.size(), 4u);
    EXPECT_EQ(wrapped[1].packet(), 3u) << "the counter went back to 1 first";
}

// Only a record from the reflector lights sbConnected and writes the CONNECTED line to the pad.
// Each later tick compares the time since the last arrival: 60009 ms after it the lamp stays on,
// and 60010 ms after it the lamp goes off.
TEST_F(ReflectorLinkTest, TheConnectedLampFollowsWhatArrivedWithinSixtySeconds) {
    s.Connect();
    s.peer.Take(4);
    // Right after connecting, only outgoing datagrams have passed, so CommsConnected must still be
    // false.
    EXPECT_FALSE(conn().CommsConnected()) << "nothing received yet";
    s.Send(wire::Record("W1AW", 7, true, "QRV"));
    EXPECT_TRUE(pad().sbConnected->isEnabled());
    EXPECT_TRUE(s.PadText().endsWith("  DE  IONOSPHERE:\tCONNECTED!"));

    s.clock.advance(60009);
    pad().Timer2Timer();
    EXPECT_TRUE(pad().sbConnected->isEnabled());
    s.clock.advance(1);
    pad().Timer2Timer();
    EXPECT_FALSE(pad().sbConnected->isEnabled());
}

// The 500 ms gap before the first mark counts as a word gap, so the character after it goes out
// three times. A mark that follows directly goes out twice.
TEST_F(ReflectorLinkTest, AKeyedCharacterGoesOutInThreeCopiesAfterAGapThenTwo) {
    s.Connect();
    s.peer.Take(4);
    s.FocusPad();
    ASSERT_TRUE(pad().PadKeyFocused());

    s.Gap(500);
    s.Key(100); // E
    // The "TXing" status goes out as soon as keying starts, before the character is complete: two
    // copies with one number.
    auto txing = s.peer.Take(2);
    ASSERT_EQ(txing.size(), 2u);
    EXPECT_EQ(txing[0].text(), "TXing");
    EXPECT_EQ(txing[0].packet(), txing[1].packet());
    s.Gap(300);
    auto first = s.peer.Take(3);
    ASSERT_EQ(first.size(), 3u);
    for (const auto& d : first) {
        EXPECT_FALSE(d.timed());
        EXPECT_EQ(d.text(), "E");
        EXPECT_EQ(d.colour(), 0xFFFFFF);
        EXPECT_EQ(d.packet(), txing[0].packet() + 1);
        // morse() holds signed durations: a positive value is a mark and a negative one the space
        // before it.
        EXPECT_GT(d.morse(1), 0) << "the mark";
        EXPECT_LT(d.morse(0), 0) << "the space before it";
    }

    // T follows after only the 300 ms gap with no word gap before it, so two copies are expected.
    s.Key(300); // T, no word gap: two copies
    s.Gap(300);
    // The break-in timer runs on real time here and may send its "QRV" meanwhile.
    int copiesOfT = 0;
    for (const auto& d : s.peer.TakeAll())
        copiesOfT += !d.timed() && d.text() == "T";
    EXPECT_EQ(copiesOfT, 2);
}

// Disconnecting sends one LOGOFF for channel 1000. It also closes the link, stops the keep-alive
// and gives back the remote box and the mail tab.
TEST_F(ReflectorLinkTest, DisconnectLogsOffAndShowsNotConnected) {
    s.Connect();
    s.peer.Take(4);
    conn().bDisconnect->click();
    const auto got = s.peer.Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), LOGOFF);
    EXPECT_EQ(got[0].channel(), 1000);
    EXPECT_FALSE(pad().Connected);
    EXPECT_FALSE(conn().Link().IsOpen());
    EXPECT_EQ(s.callList->windowTitle(), "Not Connected");
    EXPECT_FALSE(pad().Timer2->isActive());
    EXPECT_TRUE(conn().cbRemote->isEnabled());
    EXPECT_TRUE(conn().PageControl1->isTabVisible(1));

    // A second click finds no open link and must send nothing at all.
    conn().bDisconnect->click();
    EXPECT_TRUE(s.peer.TakeAll().empty()) << "nothing open: nothing sent";
}

// Closing the pad window takes the same log-off path as the Disconnect button.
TEST_F(ReflectorLinkTest, TheCloseRequestLogsOff) {
    s.Connect();
    s.peer.Take(4);
    pad().close();
    const auto got = s.peer.Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), LOGOFF);
    EXPECT_FALSE(conn().Link().IsOpen());
}

TEST_F(ReflectorLinkTest, ChangingTheChannelJoinsTheNewOneAndClearsTheList) {
    s.Connect();
    s.peer.Take(4);
    s.Send(wire::Record("W1AW", 7, true, "QRV"));
    // The two rows are the station's own call sign from the connect and W1AW.
    ASSERT_EQ(s.callList->CallBox->count(), 2);
    // A channel change sends a single FREQ for the new channel. It also keeps the connection
    // window's channel box in step and empties the caller list.
    pad().sbChannel->setValue(1001);
    const auto got = s.peer.Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), FREQ);
    EXPECT_EQ(got[0].channel(), 1001);
    EXPECT_EQ(conn().sbChannel->value(), 1001);
    EXPECT_EQ(s.callList->CallBox->count(), 0);
    EXPECT_EQ(s.callList->windowTitle(), "Channel : 1001");
}

// The copy filter remembers the last packet number for each call sign, not for the last datagram.
// Tracing it: W1AW 0 is taken and its repeat dropped, K2XY 0 is taken, W1AW 0 again is still
// dropped, and W1AW 1 is taken.
TEST_F(ReflectorLinkTest, CopiesAreShownOnceAndEachStationKeepsItsOwnNumbers) {
    s.Connect();
    s.peer.Take(4);
    s.Send(wire::Record("W1AW", 0, false, "C", {-300, 60, 0}));
    s.Send(wire::Record("W1AW", 0, false, "C", {-300, 60, 0}));
    EXPECT_EQ(RingBacklog(), 1) << "a first number 0 is taken, its copy is not";
    s.Send(wire::Record("K2XY", 0, false, "Q", {-300, 60, 0}));
    EXPECT_EQ(RingBacklog(), 2) << "another station numbering in step is not a copy";
    s.Send(wire::Record("W1AW", 0, false, "C", {-300, 60, 0}));
    EXPECT_EQ(RingBacklog(), 2) << "W1AW's copy after K2XY's record is still a copy";
    s.Send(wire::Record("W1AW", 1, false, "Q", {-300, 60, 0}));
    EXPECT_EQ(RingBacklog(), 3);
}

// The three datagrams are 495, 504 and 1096 bytes, so none is the 496 a record needs, and each is
// dropped. The good record with the same number 5 is then still taken.
TEST_F(ReflectorLinkTest, WrongLengthsAreDroppedWithoutMovingTheFilter) {
    s.Connect();
    s.peer.Take(4);
    const QByteArray good = wire::Record("W1AW", 5, false, "C", {-300, 60, 0});
    s.Send(good.left(495));
    s.Send(good + QByteArray(8, '\0'));
    s.Send(good + QByteArray(600, '\0'));
    EXPECT_EQ(RingBacklog(), 0);
    s.Send(good);
    EXPECT_EQ(RingBacklog(), 1) << "the number of a dropped datagram does not count as seen";
}

// With sbBreakIn enabled the user is keying. A timed (status) record must still neither queue
// anything nor raise the collision lamp; it only sets the sender's activity row.
TEST_F(ReflectorLinkTest, StatusRecordsGoToTheListOnly) {
    s.Connect();
    s.peer.Take(4);
    pad().sbBreakIn->setEnabled(true); // the user is keying
    s.Send(wire::Record("W1AW", 9, true, "QRL : gone fishing"));
    EXPECT_EQ(RingBacklog(), 0);
    EXPECT_FALSE(pad().sbCollision->isEnabled());
    const int row = s.callList->Rows().Find("W1AW");
    ASSERT_GE(row, 0);
    EXPECT_EQ(s.callList->ActivityBox->item(row)->text(), "QRL : gone fishing");
    EXPECT_FALSE(s.PadText().contains("gone fishing"));
}

// A keyed record from an unknown station adds a row for it. The activity stays empty and the time
// column gets 14:05 under this fixture.
TEST_F(ReflectorLinkTest, AKeyedRecordAddsItsStationToTheListWithAnEmptyActivity) {
    s.Connect();
    s.peer.Take(4);
    s.Send(wire::Record("K2XY", 3, false, "E", {-300, 60, 0}));
    const int row = s.callList->Rows().Find("K2XY");
    ASSERT_GE(row, 0);
    EXPECT_EQ(s.callList->ActivityBox->item(row)->text(), "");
    EXPECT_EQ(s.callList->TimeBox->item(row)->text(), "14:05");
}

// Datagrams from any other port are ignored whatever they carry: a keyed record, a status, or code
// 28. None of them lights the lamp or closes the link.
TEST_F(ReflectorLinkTest, DatagramsFromAnyoneButTheReflectorAreIgnored) {
    s.Connect();
    s.peer.Take(4);
    wire::Peer stranger;
    stranger.SendTo(s.StationPort(), wire::Record("EVIL", 1, false, "X", {-300, 60, 0}));
    stranger.SendTo(s.StationPort(), wire::Record("EVIL", 2, true, "QRV"));
    stranger.SendTo(s.StationPort(), wire::Channel(28, 0)); // the mail client's exit
    EXPECT_EQ(RingBacklog(), 0);
    EXPECT_EQ(s.callList->Rows().Find("EVIL"), -1);
    EXPECT_FALSE(pad().sbConnected->isEnabled()) << "a stranger does not light the lamp";
    EXPECT_TRUE(conn().Link().IsOpen());

    // The same code 28 sent from the reflector itself, in a 504-byte datagram, must not close the
    // reflector link either.
    QByteArray exit(504, '\0');
    wire::Put16(exit, 0, 28);
    s.Send(exit);
    EXPECT_TRUE(conn().Link().IsOpen()) << "mail-client commands count only on the mail-client link";
}

// Tab, CR and LF are removed from the call sign and from the list's activity text, so "QRV\t:
// x\ny" becomes "QRV: xy". In the pad line a tab in the character text shows as a space.
TEST_F(ReflectorLinkTest, APeersControlCharactersNeverReachTheHeaderOrTheList) {
    s.Connect();
    s.peer.Take(4);
    s.Send(wire::Record("W1\tAW\r\n", 4, true, "QRV\t: x\ny"));
    ASSERT_GE(s.callList->Rows().Find("W1AW"), 0);
    EXPECT_EQ(s.callList->ActivityBox->item(s.callList->Rows().Find("W1AW"))->text(), "QRV: xy");

    s.Send(wire::Record("K2\tXY", 5, false, "A\tB", {-300, 60, 0}));
    // IncomingSignal is called directly to play the queued K2XY record into the pad text.
    pad().IncomingSignal(pad().LCwData);
    EXPECT_TRUE(s.PadText().endsWith("  DE  K2XY:\tA B")) << s.PadText().toStdString();
}

// While the user keys, an arriving record raises the collision lamp and stays queued. The receive
// handler must not wait: the clock is unchanged when Send returns.
TEST_F(ReflectorLinkTest, ARecordWhileTheUserKeysFreezesTheKeyForHalfASecondWithoutWaiting) {
    s.Connect();
    s.peer.Take(4);
    pad().sbBreakIn->setEnabled(true);
    const std::uint32_t before = s.clock.now();
    s.Send(wire::Record("W1AW", 11, false, "E", {-300, 60, 0}));
    EXPECT_EQ(s.clock.now(), before) << "no pause inside the receive handler";
    EXPECT_TRUE(pad().sbCollision->isEnabled());
    EXPECT_EQ(pad().Panel5->text(), "Collision!");
    EXPECT_EQ(RingBacklog(), 1) << "the record is still queued";

    s.FocusPad();
    // With the Down arrow held, the loop must not start sending until the clock reaches 500 ms
    // after the collision.
    s.downArrow.down = true;
    pad().Loop.Pass();
    EXPECT_FALSE(pad().StatData.Sending) << "the key is not polled during the pause";
    s.clock.set(before + 500);
    pad().Loop.Pass();
    EXPECT_TRUE(pad().StatData.Sending);
}

// SendStatusMessage must not restart Timer1 when it is stopped, and must not stop it when it runs.
TEST_F(ReflectorLinkTest, AStatusSentDuringAHeldMarkLeavesTheBreakInTimerAlone) {
    s.Connect();
    s.peer.Take(4);
    pad().Timer1->stop(); // as during a held mark
    pad().SendStatusMessage("TXing");
    EXPECT_FALSE(pad().Timer1->isActive());
    pad().Timer1->start(700);
    pad().sbQRLClick();
    EXPECT_TRUE(pad().Timer1->isActive());
    // Take(4) collects what both status calls sent; the last datagram is the QRL status.
    EXPECT_EQ(s.peer.Take(4).back().text(), "QRL : Hello World!");
}

TEST_F(ReflectorLinkTest, APortInUseIsReportedAndLeavesNothingOpen) {
    // A chosen port goes up to 60000 while the system hands out ports up to 60999: take one the
    // box can hold, or the box would clamp it and connect on another port.
    conn().cbAutoPort->setChecked(false);
    // Every peer is kept open in the vector, so each port stays bound while the search continues.
    // The loop gives up after 100 peers.
    std::vector<std::unique_ptr<wire::Peer>> taken;
    do
        taken.push_back(std::make_unique<wire::Peer>());
    while (taken.back()->port() > conn().seHostPort->maximum() && taken.size() < 100);
    const wire::Peer& holder = *taken.back();
    ASSERT_LE(holder.port(), conn().seHostPort->maximum());
    conn().seHostPort->setValue(holder.port());
    // The station's local port is bound by holder, so opening fails. The error names the
    // reflector, the remote port, the local port and the system's reason, and bDisconnect ends up
    // checked.
    s.Connect();
    EXPECT_FALSE(pad().Connected);
    EXPECT_FALSE(conn().Link().IsOpen());
    EXPECT_TRUE(conn().bDisconnect->isChecked());
    ASSERT_FALSE(s.messages.empty());
    const QStringList lines = s.messages.back().text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Error Creating Connection...");
    EXPECT_TRUE(lines[1].startsWith(QString("Reflector \"127.0.0.1\" port %1, local port %2: ")
                                        .arg(conn().sePort->value())
                                        .arg(holder.port())))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("in use")) << "the system's reason: " << lines[1].toStdString();
    EXPECT_EQ(s.callList->windowTitle(), "Not Connected");
}

// Remote port 0 is refused before any datagram is sent. The connection window stays open with
// sePort enabled.
TEST_F(ReflectorLinkTest, RemotePortZeroIsRefusedAsAFailedConnection) {
    conn().sePort->setValue(0);
    s.Connect();
    EXPECT_FALSE(pad().Connected);
    EXPECT_FALSE(conn().Link().IsOpen());
    EXPECT_TRUE(conn().bDisconnect->isChecked());
    EXPECT_TRUE(conn().isVisible()) << "the window stays for the port to be mended";
    EXPECT_TRUE(conn().sePort->isEnabled());
    EXPECT_FALSE(pad().sbChannel->isVisible());
    EXPECT_EQ(s.callList->windowTitle(), "Not Connected");
    ASSERT_FALSE(s.messages.empty());
    const QStringList lines = s.messages.back().text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Error Creating Connection...");
    EXPECT_TRUE(lines[1].startsWith("Reflector \"127.0.0.1\" port 0, local port automatic: port 0 reaches no "
                                    "reflector"))
        << lines[1].toStdString();
    EXPECT_TRUE(s.peer.TakeAll().empty());

    // After the refusal, a usable port must connect normally and send.
    conn().sePort->setValue(s.peer.port());
    s.Connect();
    EXPECT_TRUE(pad().Connected) << "a real port connects after the refusal";
    EXPECT_FALSE(s.peer.TakeAll().empty());
}

TEST_F(ReflectorLinkTest, AnEmptyAddressIsRefusedAndAnEmptyCallSignBecomesTheOwnAddress) {
    conn().cbCallSign->setEditText("");
    conn().cbRemote->setEditText("");
    s.Connect();
    EXPECT_EQ(conn().cbCallSign->currentText(), "127.0.0.1");
    EXPECT_EQ(s.messages.back().text, "Remote Details - Address cannot be blank");
    EXPECT_FALSE(conn().Link().IsOpen());
    EXPECT_TRUE(s.peer.TakeAll().empty());
}

} // namespace

namespace {

// FakeUdpEndpoint lets the test hold the open step halfway. Until failOpen or finishOpen is
// called, the link reports IsConnecting and the pad is not Connected.
TEST(ReflectorLinkNameTest, WhileTheNameResolvesTheLinkIsConnectingAndANameThatFailsIsReported) {
    cw::FakeUdpEndpoint endpoint; // outlives the station
    LinkedStation s;
    // The endpoint is set before StartLinked so that the station opens its link through it.
    s.udp = &endpoint;
    s.StartLinked();
    cw::TUDPConn& conn = *s.pad->UDPConn;
    conn.cbRemote->setEditText("reflector.invalid");

    s.Connect();
    EXPECT_TRUE(conn.Link().IsConnecting());
    EXPECT_EQ(endpoint.openedHost, "reflector.invalid");
    EXPECT_FALSE(s.pad->Connected);
    // A failed name is reported in the same two-line form as a local failure, ending in the
    // resolver's text. Nothing is sent.
    endpoint.failOpen("Host not found");
    EXPECT_EQ(s.messages.back().text, QString("Error Creating Connection...\nReflector \"reflector.invalid\" port "
                                              "%1, local port automatic: Host not found")
                                          .arg(conn.sePort->value()));
    EXPECT_TRUE(conn.bDisconnect->isChecked());
    EXPECT_FALSE(s.pad->Connected);
    EXPECT_TRUE(endpoint.sent.empty());

    s.Connect();
    // Once the name resolves, the usual four datagrams go out on this endpoint.
    endpoint.finishOpen(QHostAddress("127.0.0.1"));
    EXPECT_TRUE(s.pad->Connected);
    EXPECT_EQ(endpoint.sent.size(), 4u) << "join, call sign and two status copies";
}

} // namespace
