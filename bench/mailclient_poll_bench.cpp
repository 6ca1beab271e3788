// Benchmark of the mail client's poll handling against the stand-in mail service over loopback:
// the time from the poll request to the replay handed to the station (the last record sent),
// and the window thread's own CPU time per poll, for polls that find nothing and polls that
// find a new message (5 keying records and 3 word records). The 5 ms pacing between records is
// taken out (a fake clock), so the figures are the client's own cost.
//
// Usage: mailclient_poll_bench [--polls N]
#include "common/cwconst.h"
#include "mailclient/MailForm.h"
#include "platform/curl_http_client.h"
#include "platform/fake_clock.h"
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"

#include <QApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// Returns only the CPU time of the calling thread, in milliseconds, so time the thread spends
// blocked and work done by the server thread are not counted. For example, 1 s and 250000000 ns
// give 1250.0.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Builds a fixed 504-byte datagram. The 16-bit code goes into the first two bytes in host byte
// order, then the text follows, and every byte after the text stays zero.
QByteArray textDatagram(std::uint16_t code, const std::string& text) {
    QByteArray d(504, 0);
    std::memcpy(d.data(), &code, 2);
    std::memcpy(d.data() + 2, text.data(), text.size());
    return d;
}

struct Figures {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
};

// Takes the vector by value so sorting leaves the caller's samples untouched. The index is floor(p
// * size), clamped to the last element: 500 samples at p = 0.95 give index 475, and 1 sample
// always gives index 0. An empty vector yields 0.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void report(const char* what, const Figures& f, const char* target) {
    std::printf("%-34s median %.3f ms, p95 %.3f ms request to station; window thread CPU median %.3f ms  %s\n", what,
                percentile(f.wallMs, 0.5), percentile(f.wallMs, 0.95), percentile(f.cpuMs, 0.5), target);
}

} // namespace

int main(int argc, char** argv) {
    // Only a "--polls N" pair is read. atoi turns a non-number into 0, and std::max then lifts
    // anything below 1 to 1.
    int polls = 500;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--polls") == 0)
            polls = std::max(1, std::atoi(argv[i + 1]));
    // Set before the QApplication is built so the form's window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    MailStore store(dir.filePath("mail.db").toStdString());
    store.addChannel("CQ");
    MailService service(store, 64 * 1024);
    // Port 0 lets the system pick a free port; the port the service actually got is what the
    // client is later told to use.
    const int port = service.bind("127.0.0.1", 0);
    // serve() runs on its own thread until stop() is called; the thread is joined at the end of
    // main.
    std::thread server([&] { service.serve(); });

    QUdpSocket station;
    station.bind(QHostAddress::LocalHost, 0);
    // The probe socket binds port 0 only to learn a free local port, then closes so the client can
    // take that port as its own.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 clientPort = probe.localPort();
    probe.close();

    cw::FakeClock clock;
    cw::CurlHttpClient http;
    cw::MailClientSetup setup;
    setup.http = &http;
    setup.clock = &clock;
    setup.programFolder = dir.path();
    setup.localPort = clientPort;
    setup.stationPort = station.localPort();
    setup.showError = [](QWidget*, const QString&) {};
    cw::TMailForm form(setup);
    // Cuts every connection from Timer1's timeout to the form, so only the explicit Timer1Timer()
    // calls below drive the client and each measured call is a single tick.
    QObject::disconnect(form.Timer1, &QTimer::timeout, &form, nullptr);  // the benchmark ticks

    // Pumps Qt events in slices of up to 5 ms until done() holds or 3 s pass. A timeout is not
    // reported, so callers check the state afterwards.
    const auto settle = [&](const std::function<bool()>& done) {
        const auto until = Steady::now() + std::chrono::seconds(3);
        while (!done() && Steady::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    form.Timer1Timer();
    form.Timer1Timer();
    // Sends the four settings to the client's port as the station would: address, service port,
    // channel and call sign.
    for (const auto& [code, text] : std::vector<std::pair<std::uint16_t, std::string>>{
             {cw::MSG_OV_ADDR, "127.0.0.1"}, {cw::MSG_OV_PORT, std::to_string(port)}, {cw::MSG_OV_CHANNEL, "CQ"},
             {cw::MSG_OV_CALLSIGN, "BENCH"}})
        station.writeDatagram(textDatagram(code, text), QHostAddress::LocalHost, clientPort);
    // Waits until the settings have been taken in; the following tick then acts on them, after
    // which OVConnected is checked.
    settle([&] { return form.OVDataReady; });
    form.Timer1Timer();
    if (!form.OVConnected) {
        std::printf("the client did not connect to the service\n");
        return 1;
    }

    Figures quiet;
    // CQ holds no message yet, so every tick here is a poll that finds nothing. CPU and wall time
    // both span just the one tick.
    for (int i = 0; i < polls; ++i) {
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        form.Timer1Timer();
        quiet.cpuMs.push_back(threadCpuMs() - cpu);
        quiet.wallMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }

    const std::string body = "<msg><DE>B2</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n+180-60+60-60+180-60+60-180\r\n"
                             "+180-60+180-60+60-60+180-420\r\n+180-60+60-60+60-180\r\n+60-420\r\n+60-60+180-500"
                             "</Orvanta><TextMail>CQ DE B2</TextMail></msg>";
    Figures fresh;
    for (int i = 0; i < polls; ++i) {
        // A fresh message is stored before every poll, so each poll has a message newer than the
        // last one to find.
        store.store("CQ", body);
        // Drops datagrams left over from the previous round so they are not counted as records of
        // this one.
        while (station.hasPendingDatagrams())
            station.receiveDatagram();
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        form.Timer1Timer();
        // CPU time covers only the tick itself, while the wall time runs until the station has its
        // records and so includes the replay.
        const double cpuUsed = threadCpuMs() - cpu;
        int records = 0;
        settle([&] {
            while (station.hasPendingDatagrams())
                records += station.receiveDatagram().data().size() == 496;
            return records >= 8;
        });
        fresh.wallMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        fresh.cpuMs.push_back(cpuUsed);
    }

    std::printf("mail client poll handling, %d polls each, service on loopback\n", polls);
    report("poll that finds nothing", quiet, "(target: under 1 ms of window-thread time)");
    report("poll that replays a new message", fresh, "(plus 5 ms pacing per record in use)");
    // The service is stopped before joining, because serve() returns only after stop().
    form.close();
    service.stop();
    server.join();
    return 0;
}
