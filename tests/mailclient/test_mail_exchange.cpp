// Two stations' mail clients and the stand-in mail service over real loopback sockets: station
// A's keyed "CQ DE A" is posted on Send, station B's client plays it within one poll and finds it
// by search, and A's client tells its station when it closes.
#include "mail_fixture.h"

#include "mailclient/FindForm.h"
#include "mailclient/SearchForm.h"
#include "platform/curl_http_client.h"
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace mail_testing;
using namespace cw;

namespace {

struct Client {
    Client(const QString& folder, quint16 servicePort, const std::string& call) : call(call), servicePort(servicePort) {
        QDir().mkpath(folder);
        port = freeUdpPort();
        MailClientSetup setup;
        setup.http = &http;
        setup.clock = &clock;
        setup.programFolder = folder;
        setup.localPort = port;
        setup.stationPort = station.port;
        setup.showError = [](QWidget*, const QString&) {};
        form = std::make_unique<TMailForm>(setup);
        QObject::disconnect(form->Timer1, &QTimer::timeout, form.get(), nullptr);  // the test ticks
        station.whileWaiting = [this] { clock.advance(1); };
    }

    void connect() {
        form->Timer1Timer();
        form->Timer1Timer();
        ASSERT_TRUE(station.waitFor(MSG_OV_ALIVE));
        for (const auto& [code, text] : std::vector<std::pair<std::uint16_t, std::string>>{
                 {MSG_OV_ADDR, "127.0.0.1"}, {MSG_OV_PORT, std::to_string(servicePort)}, {MSG_OV_CHANNEL, "CQ"},
                 {MSG_OV_CALLSIGN, call}})
            station.sendTo(port, StationPeer::text(code, text));
        ASSERT_TRUE(pumpUntil([&] { return form->OVDataReady; }));
        form->Timer1Timer();
        ASSERT_TRUE(form->OVConnected);
        station.forget();
    }

    std::string call;
    quint16 servicePort;
    quint16 port = 0;
    FakeClock clock;
    CurlHttpClient http;
    StationPeer station;
    std::unique_ptr<TMailForm> form;
};

// "CQ DE A" as the station keys it: one record per character, the silence before it first.
const std::vector<std::pair<std::vector<std::int32_t>, std::string>> keyedCqDeA = {
    {{-3000, 180, -60, 60, -60, 180, -60, 60}, "C"}, {{-180, 180, -60, 180, -60, 60, -60, 180}, "Q"},
    {{-420, 180, -60, 60, -60, 60}, " D"},           {{-180, 60}, "E"},
    {{-420, 60, -60, 180}, " A"},
};

} // namespace

class MailExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        store = std::make_unique<MailStore>(dir.filePath("mail.db").toStdString(), [this] { return wall.load(); });
        store->addChannel("CQ");
        service = std::make_unique<MailService>(*store, 64 * 1024);
        port = service->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        server = std::thread([this] { service->serve(); });
    }
    void TearDown() override {
        service->stop();
        server.join();
    }

    QTemporaryDir dir;
    std::atomic<std::int64_t> wall{1797163200000};  // 2026-12-13 12:00 on the service's clock
    std::unique_ptr<MailStore> store;
    std::unique_ptr<MailService> service;
    std::thread server;
    int port = 0;
};

TEST_F(MailExchangeTest, KeyedOverPostedByAIsPlayedAndFoundAtB) {
    Client a(dir.filePath("a"), static_cast<quint16>(port), "A");
    Client b(dir.filePath("b"), static_cast<quint16>(port), "B");
    a.connect();
    b.connect();

    for (const auto& [morse, text] : keyedCqDeA)
        a.station.sendTo(a.port, StationPeer::keyed(morse, text));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.text == "CQ DE A"; }));
    wall += 1000;
    a.station.sendTo(a.port, StationPeer::text(MSG_OV_SEND, "Send Text!"));
    ASSERT_TRUE(pumpUntil([&] { return a.form->Composed.empty(); }));
    EXPECT_EQ(a.form->pStatus->text(), "Sent Message to Orvanta Server");

    b.form->Timer1Timer();  // one poll
    ASSERT_TRUE(b.station.waitFor(MSG_BROADCAST, 8));
    const auto records = b.station.ofCode(MSG_BROADCAST);
    ASSERT_EQ(records.size(), 8u);  // five characters, then the words CQ, DE and A
    EXPECT_EQ(records[0].call(), "A");
    EXPECT_EQ(records[0].packet(), 1u);
    EXPECT_EQ(records[0].morse(), (std::vector<std::int32_t>{180, -60, 60, -60, 180, -60, 60, -180}));
    EXPECT_EQ(records[4].morse(), (std::vector<std::int32_t>{60, -60, 180, -500}));
    EXPECT_EQ(records[5].morseText(), "CQ ");
    EXPECT_EQ(records[6].morseText(), "DE ");
    EXPECT_EQ(records[7].morseText(), "A ");
    EXPECT_EQ(records[7].packet(), 8u);
    EXPECT_EQ(b.form->eToCall->currentText(), "A");

    a.station.forget();
    a.form->Timer1Timer();  // A's own message is not played back to A
    pumpBriefly();
    EXPECT_TRUE(a.station.ofCode(MSG_BROADCAST).empty());

    b.form->FindForm->cbSearchCallsign->setEditText("*");
    QTest::mouseClick(b.form->FindForm->SearchButton, Qt::LeftButton);
    ASSERT_EQ(b.form->SearchForm->GridCount, 1);
    EXPECT_EQ(b.form->SearchForm->cell(0, 3), "A");
    EXPECT_EQ(b.form->SearchForm->cell(0, 2), "CQ");
    EXPECT_EQ(b.form->SearchForm->cell(0, 0), "13/12/2026");

    QTest::mouseClick(a.form->Button1, Qt::LeftButton);
    ASSERT_TRUE(a.station.waitFor(MSG_OV_EXIT));
    b.form->close();
}
