// The stand-in reflector: its rules on a clock the test steps, and the real program over
// loopback sockets.
#include "tools/reflector/reflector_core.h"
#include "tools/reflector/reflector_options.h"
#include "tools/reflector/relay_socket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using reflector::Peer;
using reflector::ReflectorCore;

// Packs the 16-bit code and channel little-endian into four bytes. In these tests code 4 joins or
// moves a station to the channel, and code 2 leaves it.
std::vector<std::uint8_t> Join(std::uint16_t code, std::uint16_t channel) {
    return {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(channel),
            static_cast<std::uint8_t>(channel >> 8)};
}
// Byte 0 holds the code, and bytes 2 and 3 hold 492 little-endian (0xEC + 0x01 × 256). The vector
// starts at least 4 long so those writes stay in range even for sizes 0 and 1. resize then cuts it
// to the size asked, so a 495 or 497-byte record still states 492.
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
    // Every call passes the current value of now, so a test moves the core's clock just by
    // changing now.
    std::vector<Peer> Handle(const std::vector<std::uint8_t>& d, const Peer& from) {
        return core.Handle(d.data(), d.size(), from, now);
    }
    // A limit of 3 stations and 90000 ms of silence before a drop, as the limit message and the
    // expiry test below show.
    ReflectorCore core{3, 90000};
    std::uint64_t now = 1000;
    Peer a = Peer::IPv4(0x7F000001, 5001);
    Peer b = Peer::IPv4(0x7F000001, 5002);
    Peer c = Peer::IPv4(0x7F000001, 5003);
    std::vector<std::string> log;
    void SetUp() override {
        // Every line the core logs is kept in order so tests can compare the whole sequence.
        core.log = [this](const std::string& line) { log.push_back(line); };
    }
};

TEST_F(ReflectorCoreTest, ARecordGoesToTheOtherStationsOfItsChannelOnly) {
    // A join makes no copies to send.
    EXPECT_TRUE(Handle(Join(4, 1000), a).empty()) << "nothing is sent of its own";
    Handle(Join(4, 1000), b);
    Handle(Join(4, 1001), c);
    // a's record reaches b on channel 1000 but not c on 1001. c, alone on 1001, reaches nobody.
    EXPECT_EQ(Handle(Record(), a), std::vector<Peer>{b});
    EXPECT_EQ(Handle(Record(), c), std::vector<Peer>{});
    // Only 496-byte records with code 3 are copied. Shorter and longer records are dropped, as are
    // the other codes below, and so is a record whose stated length no longer matches.
    for (std::size_t size : {0u, 1u, 4u, 495u, 497u, 504u})
        EXPECT_TRUE(Handle(Record(size), a).empty()) << size;
    for (std::uint16_t code : {1, 5, 20, 23, 28, 33, 34})
        EXPECT_TRUE(Handle(Record(496, code), a).empty()) << code;
    EXPECT_EQ(log.front(), "join 127.0.0.1:5001 channel 1000");
}

TEST_F(ReflectorCoreTest, EachCopyLeavesFromTheAddressItsStationLastSentTo) {
    // reached(n) is the local address 127.0.0.n, handed to Handle as the address the datagram
    // arrived on.
    auto reached = [](std::uint8_t last) {
        reflector::LocalAddress l;
        l.address = Peer::IPv4(0x7F000000u | last, 0).address;
        return l;
    };
    core.Handle(Join(4, 1000).data(), 4, a, now, reached(2));
    core.Handle(Join(4, 1000).data(), 4, b, now, reached(3));
    core.Handle(Join(4, 1000).data(), 4, c, now, reached(4));
    const auto r = Record();
    EXPECT_EQ(core.Handle(r.data(), r.size(), a, now, reached(2)), (std::vector<Peer>{b, c}));
    EXPECT_EQ(core.ReplySources(), (std::vector<reflector::LocalAddress>{reached(3), reached(4)}));

    core.Handle(Join(4, 1000).data(), 4, b, now, reached(5)); // b now sends to another address
    core.Handle(Join(2, 1000).data(), 4, a, now, reached(2)); // a leaves: c takes its slot
    EXPECT_EQ(core.Handle(r.data(), r.size(), c, now, reached(4)), std::vector<Peer>{b});
    EXPECT_EQ(core.ReplySources(), std::vector<reflector::LocalAddress>{reached(5)});
    EXPECT_EQ(core.Handle(r.data(), r.size(), b, now, reached(6)), std::vector<Peer>{c});
    EXPECT_EQ(core.ReplySources(), std::vector<reflector::LocalAddress>{reached(4)});
    EXPECT_EQ(core.Handle(r.data(), r.size(), c, now, reached(4)), std::vector<Peer>{b});
    EXPECT_EQ(core.ReplySources(), std::vector<reflector::LocalAddress>{reached(6)}) << "its record counts too";
}

TEST_F(ReflectorCoreTest, StationsMoveLeaveAndAreDroppedWhenSilent) {
    // A second join from b to another channel moves it, so a's record on 1000 then finds nobody. A
    // leave sets ChannelOf to 0, which stands for no channel.
    Handle(Join(4, 1000), a);
    Handle(Join(4, 1000), b);
    Handle(Join(4, 1001), b);
    EXPECT_EQ(core.ChannelOf(b), 1001);
    EXPECT_TRUE(Handle(Record(), a).empty()) << "b moved away";
    Handle(Join(2, 1001), b);
    EXPECT_EQ(core.ChannelOf(b), 0);
    EXPECT_EQ(core.Stations(), 1u);

    Handle(Join(4, 1000), c);
    // c joined at 1000 and a rejoins at 61000. Expire at 91001 finds c silent for 90001 ms, over
    // the 90000 ms bound, and a silent for only 30001 ms.
    now += 60000;
    Handle(Join(4, 1000), a); // a keeps alive, c stays silent
    now += 30001;
    core.Expire(now);
    EXPECT_EQ(core.ChannelOf(a), 1000);
    EXPECT_EQ(core.ChannelOf(c), 0) << "silent for more than 90 s";
    // One line per change, in order, each naming the station's address:port and its channel or
    // channels.
    EXPECT_EQ(log, (std::vector<std::string>{"join 127.0.0.1:5001 channel 1000", "join 127.0.0.1:5002 channel 1000",
                                             "move 127.0.0.1:5002 from channel 1000 to 1001",
                                             "leave 127.0.0.1:5002 channel 1001", "join 127.0.0.1:5003 channel 1000",
                                             "drop 127.0.0.1:5003 channel 1000"}));
}

TEST_F(ReflectorCoreTest, UnknownSendersCreateNothingAndTheStationLimitHolds) {
    // A record from a station that never joined, a leave from it, and a join to channel 0 each
    // create no station.
    EXPECT_TRUE(Handle(Record(), a).empty());
    Handle(Join(2, 1000), a);
    Handle(Join(4, 0), a);
    EXPECT_EQ(core.Stations(), 0u);
    for (std::uint16_t port = 1; port <= 5; ++port)
        Handle(Join(4, 1000), Peer::IPv4(0x0A000001, port));
    EXPECT_EQ(core.Stations(), 3u);
    EXPECT_EQ(log.back(), "station limit of 3 reached: joins are refused");
}

// --- The command line ----------------------------------------------------------------------------

TEST(ReflectorOptionsTest, DefaultsServeOnlyThisComputerAndValuesAreTaken) {
    using reflector::ReflectorOptions;
    // ParseReflectorOptions gives back the options or an error string. With no arguments, only the
    // loopback address is bound.
    const auto defaults = std::get<ReflectorOptions>(reflector::ParseReflectorOptions({}));
    EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.port, 7890);
    EXPECT_EQ(defaults.maxStations, 10000u);
    EXPECT_EQ(defaults.timeoutSeconds, 90u);

    // Port 0 is taken as given, asking the system for a free port. 100000 stations and 86400 s are
    // the upper ends and are accepted.
    const auto set = std::get<ReflectorOptions>(reflector::ParseReflectorOptions(
        {"--bind", "0.0.0.0", "--port", "0", "--max-stations", "100000", "--timeout-seconds", "86400"}));
    EXPECT_EQ(set.bindAddress, "0.0.0.0");
    EXPECT_EQ(set.port, 0);
    EXPECT_EQ(set.maxStations, 100000u);
    EXPECT_EQ(set.timeoutSeconds, 86400u);
    EXPECT_EQ(std::get<ReflectorOptions>(reflector::ParseReflectorOptions({"--bind", "::1"})).bindAddress,
              "::1");
}

// Each error must begin with the text given, which names the accepted range; rfind(message, 0) ==
// 0 tests for a prefix. Values past 64 bits, below or above the range, with a leading space or
// trailing letters, and host names are all refused.
TEST(ReflectorOptionsTest, ValuesOutOfRangeAreRefusedWithTheirRange) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--timeout-seconds", "18446744073709552"}, "--timeout-seconds takes 31 to 86400"},
        {{"--timeout-seconds", "18446744073709551616"}, "--timeout-seconds takes 31 to 86400"},
        {{"--timeout-seconds", "30"}, "--timeout-seconds takes 31 to 86400"},
        {{"--timeout-seconds", "86401"}, "--timeout-seconds takes 31 to 86400"},
        {{"--max-stations", "0"}, "--max-stations takes 1 to 100000"},
        {{"--max-stations", "100001"}, "--max-stations takes 1 to 100000"},
        {{"--max-stations", "-1"}, "--max-stations takes 1 to 100000"},
        {{"--port", "65536"}, "--port takes 0 to 65535"},
        {{"--port", "80x"}, "--port takes 0 to 65535"},
        {{"--port", " 80"}, "--port takes 0 to 65535"},
        {{"--bind", "localhost"}, "--bind takes a numeric IPv4 or IPv6 address"},
        {{"--bind", "256.0.0.1"}, "--bind takes a numeric IPv4 or IPv6 address"},
        {{"--port"}, "--port needs a value"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    for (const auto& [args, message] : bad) {
        const auto parsed = reflector::ParseReflectorOptions(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << args.back();
        EXPECT_EQ(std::get<std::string>(parsed).rfind(message, 0), 0u) << std::get<std::string>(parsed);
    }
}

// --- The batched socket, over loopback in this process -------------------------------------------

// A station's plain UDP socket on the loopback address of one family.
class PlainStation {
  public:
    // A UDP socket of the given family, bound to its loopback on a free port. The 1 MiB receive
    // buffer lets many relayed datagrams wait until Received drains them. Bound() reports whether
    // bind worked.
    explicit PlainStation(int family) : family_(family) {
        fd_ = ::socket(family, SOCK_DGRAM, 0);
        const int buffer = 1 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        // sockaddr_in6 is large enough to hold a sockaddr_in, so one variable serves both
        // families, and Length() passes the size that matches.
        sockaddr_in6 name = Loopback(0);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&name), Length()) == 0;
    }
    ~PlainStation() { ::close(fd_); }
    bool Bound() const { return bound_; }
    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& d) {
        sockaddr_in6 to = Loopback(port);
        // The whole datagram must leave in one sendto.
        ASSERT_EQ(::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), Length()),
                  static_cast<ssize_t>(d.size()));
    }
    // What has arrived, as the byte at offset 100 of each datagram (the tests number them there).
    std::vector<int> Received() {
        std::vector<int> out;
        std::uint8_t buffer[600];
        ssize_t n;
        // With MSG_DONTWAIT, recv returns a negative value once the queue is empty, which ends the
        // loop without blocking. A datagram of any other size is stored as its size negated, so
        // 495 bytes give -495 and cannot pass for a number.
        while ((n = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT)) >= 0)
            out.push_back(n == 496 ? buffer[100] : -static_cast<int>(n));
        return out;
    }

  private:
    sockaddr_in6 Loopback(std::uint16_t port) const {
        sockaddr_in6 name{};
        // For IPv4, the fields are written through a sockaddr_in reference over the same storage.
        if (family_ == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(name);
            v4.sin_family = AF_INET;
            v4.sin_port = htons(port);
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else {
            name.sin6_family = AF_INET6;
            name.sin6_port = htons(port);
            name.sin6_addr = in6addr_loopback;
        }
        return name;
    }
    socklen_t Length() const { return family_ == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

    int family_;
    int fd_;
    bool bound_ = false;
};

// The record is made at least 101 bytes so index 100 exists, the number goes there as one byte,
// and the record is then cut to the size asked.
std::vector<std::uint8_t> Numbered(int number, std::size_t size = 496) {
    auto r = Record(std::max<std::size_t>(size, 101));
    r[100] = static_cast<std::uint8_t>(number);
    r.resize(size);
    return r;
}

struct Family {
    int family;
    const char* address;
};

// Each test runs once per family. The relay opens on the family's loopback at port 0, and
// LocalPort gives the port it took. An IPv6 open failure skips the test rather than failing it.
class RelaySocketTest : public ::testing::TestWithParam<Family> {
  protected:
    void SetUp() override {
        const std::string error = relay.Open(GetParam().address, 0);
        if (!error.empty() && GetParam().family == AF_INET6)
            GTEST_SKIP() << "no IPv6 loopback here: " << error;
        ASSERT_EQ(error, "");
        port = relay.LocalPort();
        ASSERT_NE(port, 0);
    }
    std::unique_ptr<PlainStation> Station() {
        auto s = std::make_unique<PlainStation>(GetParam().family);
        EXPECT_TRUE(s->Bound());
        return s;
    }

    // A limit of 1000 stations, far above the 20 these tests join.
    ReflectorCore core{1000, 90000};
    // core is declared before relay, so it exists before relay is built from it and lasts until
    // after relay is destroyed.
    reflector::RelaySocket relay{core};
    std::uint16_t port = 0;
};

TEST_P(RelaySocketTest, MoreRecordsThanOneBatchHoldsAllReachEveryOtherStationInOrder) {
    // 19 copies of 64 records are more than one send batch too.
    std::vector<std::unique_ptr<PlainStation>> stations;
    // Twenty stations join channel 1000, so each record is copied to 19 stations.
    for (int i = 0; i < 20; ++i) {
        stations.push_back(Station());
        stations.back()->SendTo(port, Join(4, 1000));
    }
    relay.Drain(1000);
    ASSERT_EQ(core.Stations(), 20u);

    // 2 × RECEIVE_BATCH + 5 records need three receive batches, the last one partly filled. The
    // assertion makes sure one batch's copies are more than SEND_BATCH.
    const int records = 2 * static_cast<int>(reflector::RelaySocket::RECEIVE_BATCH) + 5;
    ASSERT_GT(19 * reflector::RelaySocket::RECEIVE_BATCH, reflector::RelaySocket::SEND_BATCH);
    std::vector<int> expected;
    for (int i = 0; i < records; ++i) {
        stations[0]->SendTo(port, Numbered(i));
        expected.push_back(i);
    }
    relay.Drain(1000);
    EXPECT_TRUE(stations[0]->Received().empty()) << "never back to its sender";
    // Each other station gets every number once, in the order sent.
    for (std::size_t i = 1; i < stations.size(); ++i)
        EXPECT_EQ(stations[i]->Received(), expected) << "station " << i;
}

TEST_P(RelaySocketTest, OneBatchOfJoinedAndUnknownSendersFollowsTheRulesInArrivalOrder) {
    auto a = Station(), b = Station(), c = Station(), stranger = Station(), late = Station();
    a->SendTo(port, Join(4, 1000));
    b->SendTo(port, Join(4, 1000));
    c->SendTo(port, Join(4, 1001));
    relay.Drain(1000);

    // All of these are handled by one Drain, in arrival order. Record 1 reaches b only, since late
    // has not joined yet. 66 and 77 reach nobody. late's record 2 reaches a and b. After b leaves,
    // record 3 reaches late alone. The 495 and 497-byte records are dropped.
    a->SendTo(port, Numbered(1));
    stranger->SendTo(port, Numbered(66)); // never joined
    c->SendTo(port, Numbered(77));        // alone on its channel
    late->SendTo(port, Join(4, 1000));
    late->SendTo(port, Numbered(2));
    b->SendTo(port, Join(2, 1000));
    a->SendTo(port, Numbered(3));
    a->SendTo(port, Numbered(99, 495));
    a->SendTo(port, Numbered(98, 497));
    relay.Drain(1000);

    EXPECT_EQ(a->Received(), std::vector<int>{2});
    EXPECT_EQ(b->Received(), (std::vector<int>{1, 2})) << "left before record 3";
    EXPECT_EQ(late->Received(), std::vector<int>{3}) << "joined after record 1";
    EXPECT_TRUE(c->Received().empty());
    EXPECT_TRUE(stranger->Received().empty());
    // a, c and late remain after b left.
    EXPECT_EQ(core.Stations(), 3u) << "the stranger's record created nothing";
}

// Each test name ends in IPv4 or IPv6.
INSTANTIATE_TEST_SUITE_P(Families, RelaySocketTest,
                         ::testing::Values(Family{AF_INET, "127.0.0.1"}, Family{AF_INET6, "::1"}),
                         [](const auto& info) { return info.param.family == AF_INET ? "IPv4" : "IPv6"; });

TEST(RelaySocketOpenTest, ABadAddressOrAPortInUseIsReported) {
    ReflectorCore core{10, 90000};
    reflector::RelaySocket first(core);
    ASSERT_EQ(first.Open("127.0.0.1", 0), "");
    reflector::RelaySocket second(core);
    // Opening a port already bound returns a message and leaves Descriptor at -1. A non-numeric
    // address fails too.
    EXPECT_NE(second.Open("127.0.0.1", first.LocalPort()), "");
    EXPECT_EQ(second.Descriptor(), -1);
    reflector::RelaySocket third(core);
    EXPECT_NE(third.Open("not-an-address", 0), "");
}

// --- The program ---------------------------------------------------------------------------------

QByteArray DatagramBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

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
        // Kills the program if a test left it running, so no process outlives the fixture.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits up to 5 s, 100 ms at a time, for a whole line, and returns it trimmed. If no line
    // came, it returns whatever had arrived.
    QString ReadLine() {
        QDeadlineTimer deadline(5000);
        while (!process.canReadLine() && !deadline.hasExpired())
            process.waitForReadyRead(100);
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    static QByteArray Bytes(const std::vector<std::uint8_t>& v) { return DatagramBytes(v); }
    struct Station {
        Station() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
        QUdpSocket socket;
        std::vector<QByteArray> Received(int waitMs) {
            std::vector<QByteArray> out;
            // Waits up to waitMs for the first datagram, then takes only what is already pending.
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

TEST(ReflectorProgramTest, ListensOnTheLoopbackByDefaultAndRefusesABadValue) {
    QProcess plain;
    plain.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
    // No --bind is given, so the line printed must name 127.0.0.1.
    plain.setArguments({"--port", "0"});
    plain.start();
    ASSERT_TRUE(plain.waitForStarted(5000));
    QDeadlineTimer deadline(5000);
    while (!plain.canReadLine() && !deadline.hasExpired())
        plain.waitForReadyRead(100);
    EXPECT_TRUE(QString::fromUtf8(plain.readLine())
                    .contains(QRegularExpression("listening on 127\\.0\\.0\\.1:\\d+")));
    plain.kill();
    plain.waitForFinished(5000);

    QProcess refused;
    refused.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
    // A value out of range gives exit code 2, a stderr message prefixed with the program's name
    // that repeats the value, and nothing on stdout.
    refused.setArguments({"--port", "0", "--timeout-seconds", "18446744073709552"});
    refused.start();
    ASSERT_TRUE(refused.waitForFinished(5000));
    EXPECT_EQ(refused.exitCode(), 2);
    const QString error = QString::fromUtf8(refused.readAllStandardError());
    EXPECT_TRUE(error.startsWith("reflector: --timeout-seconds takes 31 to 86400, not 18446744073709552\n"))
        << error.toStdString();
    EXPECT_TRUE(refused.readAllStandardOutput().isEmpty()) << "nothing was served";
}

// Bound to all addresses, the program answers each station from the address that station sent
// to: its sender check takes nothing else. Each station here reaches it on another loopback
// address; bound to "::" it serves IPv4 and IPv6 stations on one channel.
TEST(ReflectorProgramTest, BoundToAllAddressesItAnswersEachStationFromTheAddressItSentTo) {
    const struct {
        const char* bind;
        const char* stationA;
        const char* stationB;
    } cases[] = {
        {"0.0.0.0", "127.0.0.2", "127.0.0.3"},
        {"::", "127.0.0.2", "::1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind);
        QProcess program;
        program.setProgram(QString(DALVO_PROGRAM_DIR) + "/reflector");
        program.setArguments({"--port", "0", "--bind", c.bind});
        program.start();
        ASSERT_TRUE(program.waitForStarted(5000));
        QDeadlineTimer deadline(5000);
        while (!program.canReadLine() && !deadline.hasExpired())
            program.waitForReadyRead(100);
        const QString first = QString::fromUtf8(program.readLine());
        const auto m = QRegularExpression("listening on " + QRegularExpression::escape(c.bind) + ":(\\d+)")
                           .match(first);
        ASSERT_TRUE(m.hasMatch()) << first.toStdString();
        const auto port = static_cast<quint16>(m.captured(1).toUInt());

        struct Station {
            explicit Station(const char* address) : reflector(QString(address)) {}
            QHostAddress reflector; // the address it sends to
            QUdpSocket socket;
        } a(c.stationA), b(c.stationB);
        for (Station* s : {&a, &b}) {
            const bool v6 = s->reflector.protocol() == QAbstractSocket::IPv6Protocol;
            // A station whose family has no loopback here skips the case.
            if (!s->socket.bind(v6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, 0))
                GTEST_SKIP() << "no loopback of that family here";
            // Each station sends its join to the address it names, not to the address it bound.
            s->socket.writeDatagram(DatagramBytes(Join(4, 1000)), s->reflector, port);
        }
        // Both join lines must appear before any record is sent.
        for (int i = 0; i < 2; ++i) {
            deadline = QDeadlineTimer(5000);
            while (!program.canReadLine() && !deadline.hasExpired())
                program.waitForReadyRead(100);
            EXPECT_TRUE(program.readLine().contains("join"));
        }
        // Each direction in turn: the record carries 1 or 2 at offset 100, and the copy must
        // arrive unchanged, from the very address and port the receiving station sends to.
        for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            auto record = Record();
            record[100] = static_cast<std::uint8_t>(from == &a ? 1 : 2);
            from->socket.writeDatagram(DatagramBytes(record), from->reflector, port);
            ASSERT_TRUE(to->socket.waitForReadyRead(2000));
            const QNetworkDatagram got = to->socket.receiveDatagram();
            EXPECT_EQ(got.data(), DatagramBytes(record));
            EXPECT_EQ(got.senderAddress(), to->reflector) << got.senderAddress().toString().toStdString();
            EXPECT_EQ(got.senderPort(), port);
        }
        program.kill();
        program.waitForFinished(5000);
    }
}

TEST_F(ReflectorProcessTest, RelaysOverLoopbackLogsAndStopsOnSigterm) {
    // a and b share channel 1000, and c is on 1001. The three join lines come in the order sent.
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
    // Exactly one copy reaches b within 2 s. The 100 ms waits then check that a and c received
    // nothing.
    const auto atB = b.Received(2000);
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atB[0], Bytes(record));
    EXPECT_TRUE(a.Received(100).empty()) << "not returned to its sender";
    EXPECT_TRUE(c.Received(100).empty()) << "another channel hears nothing";

    Send(b, Join(2, 1000));
    EXPECT_TRUE(ReadLine().contains("leave 127.0.0.1:"));

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // SIGTERM must end the program normally, with exit code 0 and a "stopping" line.
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAll()).contains("stopping"));
}

} // namespace
