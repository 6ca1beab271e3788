// reflector: the stand-in reflector server. Stations join a numbered channel with MSG_FREQ and
// the keying and status records (code 3, 496 bytes) of each go to every other station of its
// channel. It answers nothing of its own.
//
// Usage: reflector [--port N] [--bind ADDRESS] [--max-stations N] [--timeout-seconds S]
// Defaults: port 7890, every IPv4 address, 10000 stations, 90 s. It prints "listening on
// ADDRESS:PORT" once bound, one line per join, move, leave and drop, and stops cleanly on
// SIGINT or SIGTERM.
#include "tools/reflector/reflector_core.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

void LogLine(const std::string& line) {
    std::printf("%s %s\n", QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toUtf8().constData(),
                line.c_str());
    std::fflush(stdout);
}

reflector::Peer ToPeer(const QHostAddress& a, quint16 port) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4)
        return reflector::Peer::IPv4(v4, port);
    reflector::Peer p;
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    for (int i = 0; i < 16; ++i)
        p.address[i] = v6[i];
    p.port = port;
    return p;
}

QHostAddress ToAddress(const reflector::Peer& p) {
    if (p.IsIPv4())
        return QHostAddress(p.ToIPv4());
    Q_IPV6ADDR v6;
    for (int i = 0; i < 16; ++i)
        v6[i] = p.address[i];
    return QHostAddress(v6);
}

// Reads every waiting datagram and relays it.
class Relay : public QObject {
  public:
    Relay(QUdpSocket& socket, reflector::ReflectorCore& core) : socket_(socket), core_(core) {
        clock_.start();
        connect(&socket_, &QUdpSocket::readyRead, this, &Relay::ReadAll);
    }

    void ReadAll() {
        while (socket_.hasPendingDatagrams()) {
            QHostAddress sender;
            quint16 port = 0;
            const qint64 n = socket_.readDatagram(buffer_, sizeof(buffer_), &sender, &port);
            if (n < 0)
                break;
            const auto& to = core_.Handle(reinterpret_cast<const std::uint8_t*>(buffer_), static_cast<std::size_t>(n),
                                          ToPeer(sender, port), Now());
            for (const reflector::Peer& peer : to)
                socket_.writeDatagram(buffer_, n, ToAddress(peer), peer.port);
        }
    }

    std::uint64_t Now() const { return static_cast<std::uint64_t>(clock_.elapsed()); }

  private:
    QUdpSocket& socket_;
    reflector::ReflectorCore& core_;
    QElapsedTimer clock_;
    // Larger than any datagram the stations send, so a longer one shows its true length.
    char buffer_[2048];
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("reflector");

    QCommandLineParser parser;
    parser.setApplicationDescription("Relays the stations' records between the stations of a channel.");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "UDP port to listen on (default 7890).", "port", "7890");
    const QCommandLineOption bindOption("bind", "Address to listen on (default 0.0.0.0).", "address", "0.0.0.0");
    const QCommandLineOption maxOption("max-stations", "Most stations held at once (default 10000).", "count",
                                       "10000");
    const QCommandLineOption timeoutOption("timeout-seconds", "A silent station is dropped after this (default 90).",
                                           "seconds", "90");
    parser.addOptions({portOption, bindOption, maxOption, timeoutOption});
    parser.process(app);

    bool portOk = false;
    bool maxOk = false;
    bool timeoutOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const qulonglong maxStations = parser.value(maxOption).toULongLong(&maxOk);
    const qulonglong timeout = parser.value(timeoutOption).toULongLong(&timeoutOk);
    const QHostAddress bindAddress(parser.value(bindOption));
    if (!portOk || port > 65535 || !maxOk || maxStations == 0 || !timeoutOk || timeout == 0 || bindAddress.isNull()) {
        std::fprintf(stderr, "reflector: bad option value (see --help)\n");
        return 2;
    }

    QUdpSocket socket;
    if (!socket.bind(bindAddress, static_cast<quint16>(port), QAbstractSocket::DontShareAddress)) {
        std::fprintf(stderr, "reflector: cannot listen on %s:%u: %s\n", qPrintable(bindAddress.toString()), port,
                     qPrintable(socket.errorString()));
        return 1;
    }

    reflector::ReflectorCore core(maxStations, timeout * 1000);
    core.log = LogLine;
    Relay relay(socket, core);

    QTimer expiry;
    QObject::connect(&expiry, &QTimer::timeout, [&] { core.Expire(relay.Now()); });
    expiry.start(1000);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("reflector: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &byte, 1);
        LogLine("stopping");
        app.quit();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    LogLine("listening on " + bindAddress.toString().toStdString() + ":" + std::to_string(socket.localPort()));
    const int rc = app.exec();
    socket.close();
    return rc;
}
