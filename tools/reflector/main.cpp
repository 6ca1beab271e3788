// reflector: the stand-in reflector server. Stations join a numbered channel with MSG_FREQ and
// the keying and status records (code 3, 496 bytes) of each go to every other station of its
// channel. It answers nothing of its own.
//
// Usage: reflector [--port N] [--bind ADDRESS] [--max-stations N] [--timeout-seconds S]
// Defaults: port 7890, the loopback address 127.0.0.1, 10000 stations, 90 s. It prints
// "listening on ADDRESS:PORT" once bound, one line per join, move, leave and drop, and stops
// cleanly on SIGINT or SIGTERM.
#include "tools/reflector/reflector_core.h"
#include "tools/reflector/reflector_options.h"
#include "tools/reflector/relay_socket.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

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

    const auto parsed = reflector::ParseReflectorOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "reflector: %s\n%s", error->c_str(), reflector::ReflectorUsage().c_str());
        return 2;
    }
    const auto& options = std::get<reflector::ReflectorOptions>(parsed);
    if (options.help) {
        std::printf("%s", reflector::ReflectorUsage().c_str());
        return 0;
    }

    reflector::ReflectorCore core(options.maxStations, options.timeoutSeconds * 1000);
    core.log = LogLine;
    reflector::RelaySocket relay(core);
    const std::string& bindText = options.bindAddress;
    const std::string error = relay.Open(bindText, options.port);
    if (!error.empty()) {
        std::fprintf(stderr, "reflector: cannot listen on %s:%u: %s\n", bindText.c_str(),
                     unsigned{options.port}, error.c_str());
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
