// reflector: the stand-in reflector server. Stations join a numbered channel with MSG_FREQ and
// the keying and status records (code 3, 496 bytes) of each go to every other station of its
// channel. It answers nothing of its own.
//
// Usage: reflector [--port N] [--bind ADDRESS] [--max-stations N] [--timeout-seconds S]
// Defaults: port 7890, every IPv4 address, 10000 stations, 90 s. It prints "listening on
// ADDRESS:PORT" once bound, one line per join, move, leave and drop, and stops cleanly on
// SIGINT or SIGTERM.
#include "tools/reflector/reflector_core.h"
#include "tools/reflector/relay_socket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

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

    reflector::ReflectorCore core(maxStations, timeout * 1000);
    core.log = LogLine;
    reflector::RelaySocket relay(core);
    const std::string bindText = bindAddress.toString().toStdString();
    const std::string error = relay.Open(bindText, static_cast<std::uint16_t>(port));
    if (!error.empty()) {
        std::fprintf(stderr, "reflector: cannot listen on %s:%u: %s\n", bindText.c_str(), port, error.c_str());
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return static_cast<std::uint64_t>(clock.elapsed()); };
    QSocketNotifier readable(relay.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] { relay.Drain(now()); });

    QTimer expiry;
    QObject::connect(&expiry, &QTimer::timeout, [&] { core.Expire(now()); });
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

    LogLine("listening on " + bindText + ":" + std::to_string(relay.LocalPort()));
    return app.exec();
}
