// Mail clients over real loopback sockets against the stand-in mail service, which runs on a
// thread of its own over a store in a temporary folder with a clock the test sets.
#pragma once

#include "mail_fixture.h"

#include "platform/curl_http_client.h"
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace mail_testing {

// One mail client with its own station, program folder and fake clock; the test ticks it.
struct Client {
    Client(const QString& folder, quint16 servicePort, const std::string& call,
           std::function<std::int64_t()> wallClock)
        : call(call), servicePort(servicePort) {
        QDir().mkpath(folder);
        port = freeUdpPort();
        cw::MailClientSetup setup;
        setup.http = &http;
        setup.clock = &clock;
        setup.programFolder = folder;
        setup.localPort = port;
        setup.stationPort = station.port;
        setup.showError = [](QWidget*, const QString&) {};
        setup.wallClock = std::move(wallClock);
        form = std::make_unique<cw::TMailForm>(setup);
        QObject::disconnect(form->Timer1, &QTimer::timeout, form.get(), nullptr); // the test ticks
        station.whileWaiting = [this] { clock.advance(1); };
    }

    void connect() {
        form->Timer1Timer();
        form->Timer1Timer();
        ASSERT_TRUE(station.waitFor(cw::MSG_OV_ALIVE));
        for (const auto& [code, text] : std::vector<std::pair<std::uint16_t, std::string>>{
                 {cw::MSG_OV_ADDR, "127.0.0.1"},
                 {cw::MSG_OV_PORT, std::to_string(servicePort)},
                 {cw::MSG_OV_CHANNEL, "CQ"},
                 {cw::MSG_OV_CALLSIGN, call}})
            station.sendTo(port, StationPeer::text(code, text));
        ASSERT_TRUE(pumpUntil([&] { return form->OVDataReady; }));
        form->Timer1Timer();
        ASSERT_TRUE(form->OVConnected);
        station.forget();
    }

    std::string call;
    quint16 servicePort;
    quint16 port = 0;
    cw::FakeClock clock;
    cw::CurlHttpClient http;
    StationPeer station;
    std::unique_ptr<cw::TMailForm> form;
};

class MailExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        startService();
    }
    void TearDown() override { stopService(); }

    // The service over the store of the temporary folder, its clock the computer's moved by
    // serviceAhead.
    void startService() {
        store = std::make_unique<MailStore>(dir.filePath("mail.db").toStdString(), [this] {
            // The next post is slow: the service takes its time before it stores.
            if (slowStores.fetch_sub(1) > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return wall.load() + serviceAhead.load();
        });
        store->addChannel("CQ");
        service = std::make_unique<MailService>(*store, 64 * 1024);
        port = service->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        server = std::thread([this] { service->serve(); });
    }
    void stopService() {
        service->stop();
        server.join();
        service.reset();
        store.reset();
    }

    // The clock of the clients' computer, which agrees with the service's.
    std::function<std::int64_t()> computerClock() {
        return [this] { return wall.load(); };
    }

    QTemporaryDir dir;
    std::atomic<std::int64_t> wall{1797163200000}; // 2026-12-13 12:00 on the service's clock
    std::atomic<std::int64_t> serviceAhead{0};
    std::atomic<int> slowStores{0};
    std::unique_ptr<MailStore> store;
    std::unique_ptr<MailService> service;
    std::thread server;
    int port = 0;
};

// Lets events run, moving the client's fake clock, until pred holds (or 20 s have passed).
inline bool pumpWithClock(cw::FakeClock& clock, const std::function<bool()>& pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 20000) {
        clock.advance(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return pred();
}

inline std::vector<std::string> wordsPlayed(StationPeer& station) {
    std::vector<std::string> words;
    for (const auto& r : station.ofCode(cw::MSG_BROADCAST))
        if (r.morse().empty())
            words.push_back(r.morseText());
    return words;
}

} // namespace mail_testing
