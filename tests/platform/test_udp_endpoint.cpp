// The UDP endpoint over real sockets on 127.0.0.1, and this computer's own addresses.
#include "platform/fake_clock.h"
#include "platform/own_address.h"
#include "platform/qt_udp_endpoint.h"

#include "qt_app.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <map>

namespace {

using cw::QtUdpEndpoint;
using State = cw::UdpEndpoint::State;

class UdpEndpointTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApp<QCoreApplication>();
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        cw::UdpEndpointEvents e;
        e.opened = [this] { ++opened; };
        e.closed = [this] { ++closed; };
        e.dataSent = [this] { ++sent; };
        e.error = [this](const QString& text) { errors << text; };
        e.dataAvailable = [this] {
            char buffer[504];
            QHostAddress from;
            std::uint16_t fromPort = 0;
            const auto n = endpoint.receive(buffer, sizeof(buffer), &from, &fromPort);
            received.push_back({QByteArray(buffer, n < 0 ? 504 : static_cast<int>(n)), n, fromPort});
        };
        endpoint.setEvents(e);
    }
    // Runs events until the condition holds or two seconds passed.
    template <typename F> bool RunUntil(F done) {
        QDeadlineTimer deadline(2000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    struct Received {
        QByteArray bytes;
        std::int64_t length;
        std::uint16_t port;
    };
    QtUdpEndpoint endpoint;
    QUdpSocket peer;
    int opened = 0, closed = 0, sent = 0;
    QStringList errors;
    std::vector<Received> received;
};

TEST_F(UdpEndpointTest, ADottedAddressOpensAtOnceAndDatagramsGoBothWays) {
    endpoint.open("127.0.0.1", peer.localPort(), 0);
    ASSERT_EQ(endpoint.state(), State::Open);
    EXPECT_EQ(opened, 1);
    ASSERT_NE(endpoint.localPort(), 0);

    EXPECT_TRUE(endpoint.send("abcd", 4));
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(peer.waitForReadyRead(2000));
    EXPECT_EQ(peer.receiveDatagram().data(), QByteArray("abcd"));

    peer.writeDatagram(QByteArray(10, 'x'), QHostAddress::LocalHost, endpoint.localPort());
    peer.writeDatagram(QByteArray(600, 'y'), QHostAddress::LocalHost, endpoint.localPort());
    ASSERT_TRUE(RunUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].length, 10);
    EXPECT_EQ(received[0].port, peer.localPort());
    EXPECT_EQ(received[1].length, -1) << "longer than the buffer";
    EXPECT_EQ(received[1].bytes, QByteArray(504, 'y')) << "its first bytes";

    endpoint.close();
    endpoint.close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(endpoint.send("abcd", 4));
    EXPECT_EQ(errors.size(), 1) << "a send on a closed socket is reported";
    EXPECT_EQ(sent, 1);
}

TEST_F(UdpEndpointTest, ANameResolvesWithoutBlocking) {
    endpoint.open("localhost", peer.localPort(), 0);
    EXPECT_EQ(endpoint.state(), State::Connecting);
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(RunUntil([&] { return endpoint.state() != State::Connecting; }));
    EXPECT_EQ(endpoint.state(), State::Open);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(endpoint.remoteAddress().isLoopback());

    endpoint.close();
    endpoint.open("localhost", peer.localPort(), 0);
    endpoint.close(); // abandoned while resolving
    EXPECT_EQ(endpoint.state(), State::Closed);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1) << "an abandoned open raises no closed event";
}

TEST_F(UdpEndpointTest, APortInUseFailsTheOpen) {
    endpoint.open("127.0.0.1", 7890, peer.localPort());
    EXPECT_EQ(endpoint.state(), State::Closed);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(errors.size(), 1);
    endpoint.open("127.0.0.1", 7890, 0);
    EXPECT_EQ(endpoint.state(), State::Open) << "a failed open leaves the endpoint usable";
}

// Sends count datagrams of 8 bytes from socket to the endpoint, numbered in their first bytes.
void Burst(QUdpSocket& from, std::uint16_t to, int count) {
    for (int i = 0; i < count; ++i)
        from.writeDatagram(QByteArray::number(i).leftJustified(8, ' '), QHostAddress::LocalHost, to);
}

// A burst larger than any batch read at once, then one more datagram: the endpoint must still
// hear it, from the reflector and from any stranger alike (the sender is checked above it).
TEST_F(UdpEndpointTest, AfterABurstOfDatagramsTheNextOneStillArrives) {
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    endpoint.open("127.0.0.1", peer.localPort(), 0);
    ASSERT_EQ(endpoint.state(), State::Open);

    for (QUdpSocket* from : {&peer, &stranger}) {
        received.clear();
        Burst(*from, endpoint.localPort(), 300);
        // The burst is read before the probe goes, so a full receive buffer cannot drop the probe.
        RunUntil([&] { return received.size() == 300; });
        EXPECT_GT(received.size(), 64u) << "more than one round of reading";
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front().bytes, QByteArray("0       "));

        from->writeDatagram(QByteArray("probe"), QHostAddress::LocalHost, endpoint.localPort());
        ASSERT_TRUE(RunUntil([&] { return received.back().bytes == "probe"; }))
            << "deaf after a burst from " << (from == &peer ? "the peer" : "a stranger");
    }
}

// A handler that runs an event loop of its own (a message box, a wait) is not entered again from
// it, and what arrived meanwhile is read once it returns.
TEST_F(UdpEndpointTest, AHandlersOwnEventLoopDoesNotReadAgainAndLosesNothing) {
    int depth = 0, deepest = 0;
    std::vector<QByteArray> got;
    cw::UdpEndpointEvents e;
    e.dataAvailable = [&] {
        char buffer[64];
        const auto n = endpoint.receive(buffer, sizeof(buffer), nullptr, nullptr);
        got.emplace_back(buffer, static_cast<int>(n));
        deepest = std::max(deepest, ++depth);
        if (got.size() == 1) {
            Burst(peer, endpoint.localPort(), 100);
            QDeadlineTimer nested(200);
            while (!nested.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        --depth;
    };
    endpoint.setEvents(e);
    endpoint.open("127.0.0.1", peer.localPort(), 0);
    peer.writeDatagram(QByteArray("first"), QHostAddress::LocalHost, endpoint.localPort());
    ASSERT_TRUE(RunUntil([&] { return got.size() == 101; })) << got.size();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(got[1], QByteArray("0       "));
    EXPECT_EQ(got[100], QByteArray("99      "));
}

// Handlers that cost more than usual: a round ends once it has used its share of the window
// thread, so other events (a key press) run between rounds, and what waits is read in the rounds
// that follow, in order.
TEST(UdpEndpointRoundTest, ARoundYieldsOnceItsHandlersUsedTheirShare) {
    TestApp<QCoreApplication>();
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    cw::FakeClock clock;
    QtUdpEndpoint endpoint(&clock);
    struct Case {
        std::uint32_t handlerMs;
        std::size_t mostPerRound;
    };
    constexpr auto share = static_cast<std::uint32_t>(QtUdpEndpoint::ROUND_SHARE_NS / cw::kNsPerMs);
    for (const Case c : {Case{share + 1, 1}, Case{share / 2, 2}, Case{1, share}}) {
        int turn = 0;
        std::vector<int> turnOf; // the event-loop turn each datagram was handled in
        std::vector<QByteArray> got;
        cw::UdpEndpointEvents e;
        e.dataAvailable = [&] {
            char buffer[64];
            const auto n = endpoint.receive(buffer, sizeof(buffer), nullptr, nullptr);
            got.emplace_back(buffer, static_cast<int>(n));
            turnOf.push_back(turn);
            clock.advance(c.handlerMs);
        };
        endpoint.setEvents(e);
        endpoint.open("127.0.0.1", peer.localPort(), 0);
        ASSERT_EQ(endpoint.state(), State::Open);
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] { ++turn; });
        turns.start(0);

        Burst(peer, endpoint.localPort(), 100);
        QDeadlineTimer deadline(5000);
        while (got.size() < 100 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        endpoint.close();
        ASSERT_EQ(got.size(), 100u) << "handler " << c.handlerMs << " ms";
        EXPECT_EQ(got.front(), QByteArray("0       "));
        EXPECT_EQ(got.back(), QByteArray("99      "));
        std::map<int, std::size_t> perTurn;
        for (const int t : turnOf)
            ++perTurn[t];
        for (const auto& [t, n] : perTurn)
            EXPECT_LE(n, c.mostPerRound) << "handler " << c.handlerMs << " ms, turn " << t;
    }
}

TEST(OwnAddressTest, TheInterfacesGiveAnAddressAndTheLoopbackNetwork) {
    TestApp<QCoreApplication>();
    cw::SystemOwnAddress own;
    EXPECT_EQ(QHostAddress(own.firstAddress()).protocol(), QAbstractSocket::IPv4Protocol);
    bool loopback = false;
    for (const cw::AttachedNetwork& n : own.attachedNetworks())
        loopback |= n.address == QHostAddress::LocalHost && n.prefixLength == 8;
    EXPECT_TRUE(loopback);
}

} // namespace
