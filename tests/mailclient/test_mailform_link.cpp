// The mail client's start-up, its greeting of the station, the channel list and time, and the
// close roads, against a test station on loopback UDP.
#include "mail_fixture.h"

#include "common/cwconst.h"
#include "mailclient/FindForm.h"
#include "mailclient/MessageForm.h"
#include "mailclient/SearchForm.h"
#include "mailclient/VWindow.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QTest>

using namespace mail_testing;
using namespace cw;

// Before any tick the form shows the state it is built with: a five-second poll shown both on the
// slider and in its label, a running one-second timer, and every named child that the other tests
// look up.
TEST_F(MailClientTest, FirstStartShowsTheDesignState) {
    EXPECT_EQ(form->windowTitle(), "Orvanta Client");
    EXPECT_EQ(form->tbPolltimer->value(), 5);
    EXPECT_EQ(form->pOVPolltime->text(), "5");
    EXPECT_TRUE(form->cbPoll->isChecked());
    // The timer's interval records which step the client is in: 1000 here, 5000 while greeting,
    // 100 just after the station answers, 5000 once connected and 15000 after unusable server
    // settings.
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->pOVInternetAddress->text(), "192.0.2.7");
    EXPECT_EQ(form->eToCall->currentText(), "CQ");
    EXPECT_EQ(form->pChannel->text(), "CQ");
    // A missing child makes findChild return nullptr, and streaming the name shows which one.
    for (const char* name : {"pAddress", "pPort", "pTime", "pCallsign", "pStatus", "pSendStatus", "bSearch",
                             "bCheckOV", "bResults", "bTransmit", "bShow", "Button1"})
        EXPECT_NE(form->findChild<QWidget*>(name), nullptr) << name;
    // Search stays disabled until a channel list has filled the search form's channel box.
    EXPECT_FALSE(form->FindForm->SearchButton->isEnabled());
}

// Control goes through these steps: the first tick opens the UDP port, each later tick sends a
// greeting until the station has supplied its settings, and the next tick asks the service for its
// channels and the channel's time.
TEST_F(MailClientTest, GreetsUntilTheStationAnswersThenFetchesChannelsAndTime) {
    // The first tick only opens the socket and sends no datagram.
    form->Timer1Timer();
    EXPECT_TRUE(form->CWConnected);
    EXPECT_EQ(form->pStatus->text(), "UDP Port Open");

    // The second tick sends the first greeting and slows the timer to five seconds.
    form->Timer1Timer();
    ASSERT_TRUE(station.waitFor(MSG_OV_ALIVE));
    const auto alive = station.ofCode(MSG_OV_ALIVE).front();
    // The greeting is checked as a fixed 504-byte datagram, whatever the length of its text.
    EXPECT_EQ(alive.bytes.size(), 504);
    EXPECT_EQ(alive.text(), "ALIVE!");
    EXPECT_EQ(form->pSendStatus->text(), "Waiting for Orvanta connection data");
    EXPECT_EQ(form->Timer1->interval(), 5000);

    // The station's error text goes to the send-status panel unchanged and does not end the
    // greeting: a second greeting follows on the next tick.
    send(StationPeer::text(MSG_OV_ERROR, "DALVO Config ERROR"));
    ASSERT_TRUE(pumpUntil([&] { return form->pSendStatus->text() == "DALVO Config ERROR"; }));
    form->Timer1Timer();  // an error answer does not stop the greeting
    ASSERT_TRUE(station.waitFor(MSG_OV_ALIVE, 2));
    // No HTTP request is made while the station has not yet supplied the server settings.
    EXPECT_TRUE(http.requests().empty());

    // The station's callsign is shown in upper case: "a1b" becomes A1B.
    answerGreeting("a1b");
    EXPECT_EQ(form->pCallsign->text(), "A1B");
    EXPECT_EQ(form->pAddress->text(), "127.0.0.1");
    EXPECT_EQ(form->pPort->text(), "8873");
    EXPECT_EQ(form->Timer1->interval(), 100);  // the channel's datagram brings the channel step near

    // The recorded datagrams are forgotten, so the drain below sees only what the connecting tick
    // sends.
    station.forget();
    form->Timer1Timer();
    EXPECT_TRUE(form->OVConnected);
    // One tick makes both requests, channels first and then the time of the current channel.
    EXPECT_EQ(requestUrls(), (std::vector<std::string>{"GET http://127.0.0.1:8873/channels",
                                                       "GET http://127.0.0.1:8873/CQ/time"}));
    // The headers are checked on the first request only, the channel list.
    const auto& headers = http.requests().front().headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{"Content-type", "text/html"}),
              headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{"User-Agent", "ORVANTA"}),
              headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{"From", "Dalvo"}),
              headers.end());
    // The client passes the channel list and then the time on to the station in that order, so the
    // time's datagram arriving means both have been sent.
    ASSERT_TRUE(station.waitFor(MSG_OV_TIME));
    const auto got = station.drain();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].code, MSG_OV_CHANNEL);
    EXPECT_EQ(got[0].text(), service.channels);
    EXPECT_EQ(got[1].code, MSG_OV_TIME);
    // The time is passed on as the text the service sent and is kept as that string in MTime,
    // which later polls send back as ms1970.
    EXPECT_EQ(got[1].text(), "978307200000");
    EXPECT_EQ(form->MTime, "978307200000");
    EXPECT_EQ(form->pTime->text(), "Last Msg: 10:00 01/01/2001");
    // The fixture's channel list fills the search form's channel box, with CQ selected.
    EXPECT_EQ(form->FindForm->cbChannels->count(), 2);
    EXPECT_EQ(form->FindForm->cbChannels->currentText(), "CQ");
    EXPECT_TRUE(form->FindForm->SearchButton->isEnabled());
    EXPECT_EQ(form->Timer1->interval(), 5000);
    EXPECT_EQ(form->pStatus->text(), "Connected to Orvanta Server");
}

// With no server address the tick drops the ready flag, so the client goes back to greeting and
// makes no request.
TEST_F(MailClientTest, EmptyServerAddressReturnsToTheGreeting) {
    form->Timer1Timer();
    form->Timer1Timer();
    send(StationPeer::text(MSG_OV_CALLSIGN, "A1"));
    ASSERT_TRUE(pumpUntil([&] { return form->OVDataReady; }));
    form->Timer1Timer();
    EXPECT_FALSE(form->OVDataReady);
    EXPECT_TRUE(http.requests().empty());
}

// An address holding path and query characters and a port above 65535 are both refused before any
// request is built.
TEST_F(MailClientTest, UnusableServerSettingsMakeNoRequest) {
    form->Timer1Timer();
    form->Timer1Timer();
    send(StationPeer::text(MSG_OV_ADDR, "evil.example/x?y=@"));
    send(StationPeer::text(MSG_OV_PORT, "99999"));
    send(StationPeer::text(MSG_OV_CALLSIGN, "A1"));
    ASSERT_TRUE(pumpUntil([&] { return form->OVDataReady; }));
    form->Timer1Timer();
    EXPECT_FALSE(form->OVConnected);
    EXPECT_EQ(form->pStatus->text(), "Error getting Orvanta Channels");
    // After unusable settings the client waits 15 seconds, not the 5 of a normal retry.
    EXPECT_EQ(form->Timer1->interval(), 15000);
    EXPECT_TRUE(http.requests().empty());
}

// The loop stops at 22 entries and 606 characters (27 per entry for CHANNEL0 to 9 and 28 after),
// more than one datagram carries. For example, 18 whole entries make 494 characters and a 19th
// would make 522.
TEST_F(MailClientTest, ChannelListOverOneDatagramIsCutAtTheLastWholeEntry) {
    std::string list;
    for (int i = 0; list.size() < 600; ++i)
        list += "<channel>CHANNEL" + std::to_string(i) + "</channel>";
    service.channels = list;
    form->Timer1Timer();
    form->Timer1Timer();
    answerGreeting();
    form->Timer1Timer();
    ASSERT_TRUE(station.waitFor(MSG_OV_CHANNEL));
    const std::string sent = station.ofCode(MSG_OV_CHANNEL).front().text();
    // The relayed list fits in 500 characters and is an unchanged prefix of the full list.
    EXPECT_LE(sent.size(), 500u);
    EXPECT_EQ(sent, list.substr(0, sent.size()));
    // The character after the cut opens the next entry, so no entry was split in two.
    EXPECT_EQ(list[sent.size()], '<');
}

TEST_F(MailClientTest, DotChannelsAreLeftOutOfBothChannelLists) {
    // Requests naming "." or ".." would reach other paths once their URL is normalised.
    service.channels = "<channels><channel>.</channel><channel>CQ</channel><channel>..</channel>"
                       "<channel>TEST</channel></channels>";
    form->Timer1Timer();
    form->Timer1Timer();
    answerGreeting();
    form->Timer1Timer();
    ASSERT_TRUE(station.waitFor(MSG_OV_CHANNEL));
    // The dot names are removed from the list passed to the station while the outer channels tag
    // is kept, and the search form's box lists only the same two channels.
    EXPECT_EQ(station.ofCode(MSG_OV_CHANNEL).front().text(),
              "<channels><channel>CQ</channel><channel>TEST</channel></channels>");
    QStringList offered;
    for (int i = 0; i < form->FindForm->cbChannels->count(); ++i)
        offered << form->FindForm->cbChannels->itemText(i);
    EXPECT_EQ(offered, (QStringList{"CQ", "TEST"}));
    // The log names the entry that was left out; only the ".." entry is checked here.
    EXPECT_TRUE(form->msgpad->logText().contains("The channel \"..\" cannot be named in a request: it is left out"));
}

// The test holds the link port on its own socket, so this second form cannot bind it and reports a
// UDP error instead.
TEST_F(MailClientTest, SecondCopyCannotOpenTheLinkPort) {
    QUdpSocket taken;
    ASSERT_TRUE(taken.bind(QHostAddress::LocalHost, 0));
    clientPort = taken.localPort();
    cw::MailClientSetup setup;
    setup.http = &http;
    setup.clock = &clock;
    setup.programFolder = folder.path();
    setup.localPort = clientPort;
    setup.stationPort = station.port;
    // A no-op error handler keeps the failure from raising a dialog during the test.
    setup.showError = [](QWidget*, const QString&) {};
    cw::TMailForm second(setup);
    // The timer's timeout is disconnected, so only the explicit tick below runs.
    QObject::disconnect(second.Timer1, &QTimer::timeout, &second, nullptr);
    second.Timer1Timer();
    EXPECT_FALSE(second.CWConnected);
    EXPECT_EQ(second.pStatus->text(), "UDP ERROR");
    EXPECT_EQ(second.pSendStatus->text(), "No COMMS with DALVO!");
    // After the bind fails the client retries every five seconds.
    EXPECT_EQ(second.Timer1->interval(), 5000);
    second.close();
}

// Three kinds of datagram must be dropped: one from a port other than the station's, and station
// datagrams 20 and 600 bytes long.
TEST_F(MailClientTest, DatagramsFromOtherPortsOrOfWrongLengthAreIgnored) {
    form->Timer1Timer();
    QUdpSocket stranger;
    stranger.bind(QHostAddress::LocalHost, 0);
    stranger.writeDatagram(StationPeer::text(MSG_OV_CALLSIGN, "EVIL"), QHostAddress::LocalHost, clientPort);
    send(StationPeer::text(MSG_OV_ADDR, "short", 20));
    send(StationPeer::text(MSG_OV_PORT, "long", 600));
    send(StationPeer::text(MSG_OV_ERROR, "marker"));
    // The marker is sent last from the station's port; waiting for it gives the earlier datagrams
    // time to be handled.
    ASSERT_TRUE(pumpUntil([&] { return form->pSendStatus->text() == "marker"; }));
    EXPECT_FALSE(form->OVDataReady);
    EXPECT_EQ(form->pCallsign->text(), "");
    EXPECT_EQ(form->pAddress->text(), "");
    EXPECT_EQ(form->pPort->text(), "");
    EXPECT_TRUE(form->Timer1->isActive());

    // A stranger's datagram touches no timer: a stopped one stays stopped, a running one runs on.
    form->Timer1->stop();
    stranger.writeDatagram(StationPeer::text(MSG_OV_ERROR, "stranger"), QHostAddress::LocalHost, clientPort);
    send(StationPeer::text(MSG_OV_ERROR, "station"));
    ASSERT_TRUE(pumpUntil([&] { return form->pSendStatus->text() == "station"; }));
    EXPECT_TRUE(form->Timer1->isActive());  // the station's datagram starts it
    form->Timer1->stop();
    stranger.writeDatagram(StationPeer::text(MSG_OV_ERROR, "stranger"), QHostAddress::LocalHost, clientPort);
    pumpBriefly();
    // Only the station's datagrams restart the timer, so after the stranger's datagram it stays
    // stopped.
    EXPECT_FALSE(form->Timer1->isActive());
}

// Only the close button sends EXIT to the station, and closing writes the poll settings and window
// geometry to the config file in the program folder, where the next start reads them back.
TEST_F(MailClientTest, CloseButtonTellsTheStationAndStoresTheSettings) {
    connectAll();
    form->tbPolltimer->setValue(40);
    form->cbPoll->setChecked(false);
    form->msgpad->move(123, 145);
    form->VWindow->resize(333, 222);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_TRUE(station.waitFor(MSG_OV_EXIT));
    EXPECT_EQ(station.ofCode(MSG_OV_EXIT).front().text(), "EXIT!");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->CWConnected);

    QFile cfg(folder.filePath("Orvanta.CFG"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(cfg.readAll());
    // Settings are stored as key=value text, and the unchecked poll box as 0.
    EXPECT_TRUE(text.contains("tbPolltimer=40"));
    EXPECT_TRUE(text.contains("cbPoll=0"));
    EXPECT_TRUE(text.contains("VWindow_POS_WIDTH=333"));

    // The form is started again over the same folder, so it reads the file written above.
    start();
    EXPECT_EQ(form->tbPolltimer->value(), 40);
    EXPECT_EQ(form->pOVPolltime->text(), "40");
    EXPECT_FALSE(form->cbPoll->isChecked());
    EXPECT_EQ(form->msgpad->pos(), QPoint(123, 145));
    EXPECT_EQ(form->VWindow->width(), 333);
}

// Neither the title-bar close nor a logoff from the station sends EXIT.
TEST_F(MailClientTest, TitleBarCloseAndLogoffTellTheStationNothing) {
    connectAll();
    form->close();
    station.forget();
    pumpBriefly();
    EXPECT_TRUE(station.drain().empty());

    start();
    form->Timer1Timer();
    // A logoff from the station drops the link and shows CLOSING.
    send(StationPeer::logoff());
    ASSERT_TRUE(pumpUntil([&] { return !form->CWConnected; }));
    EXPECT_EQ(form->pStatus->text(), "CLOSING");
    pumpBriefly();
    EXPECT_TRUE(station.ofCode(MSG_OV_EXIT).empty());
}

// A close requested while a poll's request is in progress is held until the request returns.
TEST_F(MailClientTest, CloseDuringAWaitingRequestWaitsForItToReturn) {
    connectAll();
    bool touchedAfterClose = false;
    // The handler runs while the tick waits on the request, and it clicks Close from inside it.
    http.handler = [&](const cw::FakeHttpClient::Request& r) {
        form->Button1->click();  // the user closes while the poll waits
        touchedAfterClose = !form->isVisible();
        return service.answer(r);
    };
    form->show();
    form->Timer1Timer();
    EXPECT_TRUE(http.disconnected());
    // The form was still visible inside the handler, so the close had not yet taken effect.
    EXPECT_FALSE(touchedAfterClose);
    // The held close happens after the request has returned.
    ASSERT_TRUE(pumpUntil([&] { return !form->isVisible(); }));
    EXPECT_FALSE(form->CWConnected);
}

TEST_F(MailClientTest, PanelsShowStationTextsAsPlainText) {
    form->Timer1Timer();
    send(StationPeer::text(MSG_OV_ERROR, "<b>bold</b>"));
    ASSERT_TRUE(pumpUntil([&] { return form->pSendStatus->text() == "<b>bold</b>"; }));
    // Text from the station that looks like markup is shown literally, because the panel's format
    // is plain text.
    EXPECT_EQ(form->pSendStatus->textFormat(), Qt::PlainText);
}

// Each entry starts on a new line and ends with ": " followed by its text. Once the log passes
// 30000 characters, the oldest text is dropped.
TEST(MessageForm, LogKeepsItsNewestThirtyThousandCharacters) {
    App();
    cw::TMessageForm log(nullptr);
    log.AddText("first");
    EXPECT_TRUE(log.logText().startsWith("\n"));
    EXPECT_TRUE(log.logText().endsWith(": first"));
    log.AddText(QString(40000, 'x'));
    EXPECT_LE(log.logText().size(), 30000);
    // Trimming keeps more than 25000 characters, so an overflow does not empty the log.
    EXPECT_GT(log.logText().size(), 25000);
    EXPECT_TRUE(log.logText().endsWith("xxx"));
}

// At the window's own size every entry reads whole: lines wrap at the width, nothing lies to the
// right of the view, and the newest entry is in sight.
TEST(MessageForm, EntriesReadWholeAtTheWindowsSize) {
    App();
    cw::TMessageForm log(nullptr);
    log.show();
    // The other checks rely on the window's default size of 480 by 300.
    ASSERT_EQ(log.size(), QSize(480, 300));
    auto* pad = log.findChild<QPlainTextEdit*>("Msgpad");
    const QString sentence = "Comms Error searching Orvanta Server: the service closed the connection early";
    // Three entries are tried: a sentence, a 2000-character run with no spaces that can only wrap
    // inside the word, and a short word before the sentence.
    for (const QString& text : {sentence, QString(2000, 'x'), "short " + sentence}) {
        log.AddText(text);
        QCoreApplication::processEvents();
        // A horizontal scroll maximum of 0 means no line reaches past the right edge of the view.
        EXPECT_EQ(pad->horizontalScrollBar()->maximum(), 0) << text.left(20).toStdString();
        const QTextBlock last = pad->document()->lastBlock();
        EXPECT_TRUE(last.text().endsWith(text));
        // The newest block is laid out no wider than the viewport.
        EXPECT_LE(pad->document()->documentLayout()->blockBoundingRect(last).width(), pad->viewport()->width());
        EXPECT_GT(last.layout()->lineCount(), 1) << "wrapped rather than running out of sight";
    }
    // The view follows the newest entry down to its last line.
    const QRect caret = pad->cursorRect();
    // The cursor, which sits at the end of the newest entry, lies inside the viewport.
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), pad->viewport()->height());
    EXPECT_LE(caret.left(), pad->viewport()->width());
}
