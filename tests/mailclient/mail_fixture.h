// A mail client window under the offscreen platform, linked to a test station on loopback UDP
// and to the test service through the fake HTTP client, with a fake clock for its pauses and a
// program folder of its own.
#pragma once

#include "common/cwconst.h"
#include "mailclient/MailForm.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "station_peer.h"
#include "test_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace mail_testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "mailclient_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class MailClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        http.handler = [this](const cw::FakeHttpClient::Request& r) { return service.answer(r); };
        station.whileWaiting = [this] { clock.advance(1); };
        start();
    }

    void TearDown() override {
        if (form)
            form->close();
        form.reset();
    }

    // Builds a fresh window on the same folder (a restart of the program).
    void start() {
        form.reset();
        clientPort = freeUdpPort();
        cw::MailClientSetup setup;
        setup.http = &http;
        setup.clock = &clock;
        setup.programFolder = folder.path();
        setup.ownAddress = "192.0.2.7";
        setup.localPort = clientPort;
        setup.stationPort = station.port;
        setup.showError = [this](QWidget*, const QString& text) { errors.push_back(text); };
        setup.wallClock = [this] { return service.now; };  // this computer's clock agrees with the service's
        form = std::make_unique<cw::TMailForm>(setup);
        // The test runs every tick itself; the timer's state stays readable.
        QObject::disconnect(form->Timer1, &QTimer::timeout, form.get(), nullptr);
    }

    void send(const QByteArray& d) {
        station.sendTo(clientPort, d);
    }

    // Sends the station's answer to a greeting and waits until the client has taken it.
    void answerGreeting(const std::string& call = "a1", const std::string& channel = "CQ") {
        send(StationPeer::text(cw::MSG_OV_ADDR, "127.0.0.1"));
        send(StationPeer::text(cw::MSG_OV_PORT, "8873"));
        send(StationPeer::text(cw::MSG_OV_CHANNEL, channel));
        send(StationPeer::text(cw::MSG_OV_CALLSIGN, call));
        ASSERT_TRUE(pumpUntil([&] { return form->OVDataReady; }));
    }

    // Socket, greeting and channel steps: the client then polls.
    void connectAll() {
        form->Timer1Timer();
        ASSERT_TRUE(form->CWConnected);
        form->Timer1Timer();
        ASSERT_TRUE(station.waitFor(cw::MSG_OV_ALIVE));
        answerGreeting();
        form->Timer1Timer();
        ASSERT_TRUE(form->OVConnected);
        station.forget();
        http.clearRequests();
        clock.clearSleeps();
    }

    std::vector<std::string> requestUrls() const {
        std::vector<std::string> urls;
        for (const auto& r : http.requests())
            urls.push_back(r.method + " " + r.url);
        return urls;
    }

    QTemporaryDir folder;
    cw::FakeClock clock;
    cw::FakeHttpClient http;
    TestService service;
    StationPeer station;
    quint16 clientPort = 0;
    std::vector<QString> errors;
    std::unique_ptr<cw::TMailForm> form;
};

} // namespace mail_testing
