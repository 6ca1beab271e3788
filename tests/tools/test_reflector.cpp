// The stand-in reflector: its rules on a clock the test steps, and the real program over
// loopback sockets.
#include "tools/reflector/reflector_core.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

using reflector::Peer;
using reflector::ReflectorCore;

std::vector<std::uint8_t> Join(std::uint16_t code, std::uint16_t channel) {
    return {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(channel),
            static_cast<std::uint8_t>(channel >> 8)};
}
std::vector<std::uint8_t> Record(std::size_t size = 496, std::uint16_t code = 3) {
    std::vector<std::uint8_t> r(std::max<std::size_t>(size, 4), 0);
    r[0] = static_cast<std::uint8_t>(code);
    r[2] = 0xEC; // 492
    r[3] = 0x01;
    r.resize(size);
    return r;
}

class ReflectorCoreTest : public ::testing::Test {
  protected:
    std::vector<Peer> Handle(const std::vector<std::uint8_t>& d, const Peer& from) {
        return core.Handle(d.data(), d.size(), from, now);
    }
    ReflectorCore core{3, 90000};
    std::uint64_t now = 1000;
    Peer a = Peer::IPv4(0x7F000001, 5001);
    Peer b = Peer::IPv4(0x7F000001, 5002);
    Peer c = Peer::IPv4(0x7F000001, 5003);
    std::vector<std::string> log;
    void SetUp() override {
        core.log = [this](const std::string& line) { log.push_back(line); };
    }
};

TEST_F(ReflectorCoreTest, ARecordGoesToTheOtherStationsOfItsChannelOnly) {
    EXPECT_TRUE(Handle(Join(4, 1000), a).empty()) << "nothing is sent of its own";
    Handle(Join(4, 1000), b);
    Handle(Join(4, 1001), c);
    EXPECT_EQ(Handle(Record(), a), std::vector<Peer>{b});
    EXPECT_EQ(Handle(Record(), c), std::vector<Peer>{});
    for (std::size_t size : {0u, 1u, 4u, 495u, 497u, 504u})
        EXPECT_TRUE(Handle(Record(size), a).empty()) << size;
    for (std::uint16_t code : {1, 5, 20, 23, 28, 33, 34})
        EXPECT_TRUE(Handle(Record(496, code), a).empty()) << code;
    EXPECT_EQ(log.front(), "join 127.0.0.1:5001 channel 1000");
}

TEST_F(ReflectorCoreTest, StationsMoveLeaveAndAreDroppedWhenSilent) {
    Handle(Join(4, 1000), a);
    Handle(Join(4, 1000), b);
    Handle(Join(4, 1001), b);
    EXPECT_EQ(core.ChannelOf(b), 1001);
    EXPECT_TRUE(Handle(Record(), a).empty()) << "b moved away";
    Handle(Join(2, 1001), b);
    EXPECT_EQ(core.ChannelOf(b), 0);
    EXPECT_EQ(core.Stations(), 1u);

    Handle(Join(4, 1000), c);
    now += 60000;
    Handle(Join(4, 1000), a); // a keeps alive, c stays silent
    now += 30001;
    core.Expire(now);
    EXPECT_EQ(core.ChannelOf(a), 1000);
    EXPECT_EQ(core.ChannelOf(c), 0) << "silent for more than 90 s";
    EXPECT_EQ(log, (std::vector<std::string>{"join 127.0.0.1:5001 channel 1000", "join 127.0.0.1:5002 channel 1000",
                                             "move 127.0.0.1:5002 from channel 1000 to 1001",
                                             "leave 127.0.0.1:5002 channel 1001", "join 127.0.0.1:5003 channel 1000",
                                             "drop 127.0.0.1:5003 channel 1000"}));
}

TEST_F(ReflectorCoreTest, UnknownSendersCreateNothingAndTheStationLimitHolds) {
    EXPECT_TRUE(Handle(Record(), a).empty());
    Handle(Join(2, 1000), a);
    Handle(Join(4, 0), a);
    EXPECT_EQ(core.Stations(), 0u);
    for (std::uint16_t port = 1; port <= 5; ++port)
        Handle(Join(4, 1000), Peer::IPv4(0x0A000001, port));
    EXPECT_EQ(core.Stations(), 3u);
    EXPECT_EQ(log.back(), "station limit of 3 reached: joins are refused");
}

// --- The program ---------------------------------------------------------------------------------

class ReflectorProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        process.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
        process.setArguments({"--port", "0", "--bind", "127.0.0.1"});
        process.start();
        ASSERT_TRUE(process.waitForStarted(5000));
        const QString first = ReadLine();
        const auto m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(first);
        ASSERT_TRUE(m.hasMatch()) << first.toStdString();
        port = static_cast<quint16>(m.captured(1).toUInt());
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString ReadLine() {
        QDeadlineTimer deadline(5000);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(100);
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    static QByteArray Bytes(const std::vector<std::uint8_t>& v) {
        return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    }
    struct Station {
        Station() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
        QUdpSocket socket;
        std::vector<QByteArray> Received(int waitMs) {
            std::vector<QByteArray> out;
            socket.waitForReadyRead(waitMs);
            while (socket.hasPendingDatagrams())
                out.push_back(socket.receiveDatagram().data());
            return out;
        }
    };
    void Send(Station& s, const std::vector<std::uint8_t>& d) {
        s.socket.writeDatagram(Bytes(d), QHostAddress::LocalHost, port);
    }

    QProcess process;
    quint16 port = 0;
};

TEST_F(ReflectorProcessTest, RelaysOverLoopbackLogsAndStopsOnSigterm) {
    Station a, b, c;
    Send(a, Join(4, 1000));
    Send(b, Join(4, 1000));
    Send(c, Join(4, 1001));
    EXPECT_TRUE(ReadLine().contains("join"));
    EXPECT_TRUE(ReadLine().contains("join"));
    EXPECT_TRUE(ReadLine().contains("channel 1001"));

    auto record = Record();
    record[100] = 42;
    Send(a, record);
    const auto atB = b.Received(2000);
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atB[0], Bytes(record));
    EXPECT_TRUE(a.Received(100).empty()) << "not returned to its sender";
    EXPECT_TRUE(c.Received(100).empty()) << "another channel hears nothing";

    Send(b, Join(2, 1000));
    EXPECT_TRUE(ReadLine().contains("leave 127.0.0.1:"));

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAll()).contains("stopping"));
}

} // namespace
