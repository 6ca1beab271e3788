// Benchmark of the stand-in mail service over loopback, each request on its own connection as
// the mail client sends them (HTTP/1.0):
// 1. polls per second on a channel of 1000 stored messages (one client, then four at once);
// 2. posts per second (a message of about 1 KiB each);
// 3. a search walk over 10000 messages: one poll per message, from the first to the end;
// 4. the slowest poll answered while 50, then 200, connections trickle their request heads;
// 5. the slowest poll answered while 200 connections trickle PUT bodies (60000 bytes announced,
//    one byte every half second), which no worker may wait for;
// 6. one address (127.0.0.1) churning 1500 idle connections past the bound of 1000, reconnecting
//    as they are dropped, while another (127.0.0.2) uploads 20 KiB at 1 KiB every 100 ms and a
//    third (127.0.0.3) polls: whether the upload is stored, the slowest poll, and how many report
//    lines the flood leaves.
//
// Usage: mailservice_bench [--polls N]
#include "churning_clients.h"
#include "raw_http.h"
#include "trickling_clients.h"
#include "tools/mailservice/mail_service.h"
#include "tools/mailservice/mail_store.h"

#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time since start, as fractional seconds.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Repeats the 20-character unit until the Morse part reaches 900 characters (45 units), giving a
// body of about 1 KiB. The sender cycles through B0 to B6 with i.
std::string messageBody(int i) {
    std::string morse;
    while (morse.size() < 900)
        morse += "+60-60+180-60+60-180";
    return "<msg><DE>B" + std::to_string(i % 7) + "</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n" + morse +
           "-500</Orvanta><TextMail>MESSAGE " + std::to_string(i) + "</TextMail></msg>";
}

// Returns the text between a leading "<ms1970>" (8 characters) and the first "</ms1970>". For
// example, "<ms1970>123</ms1970>…" gives "123". A reply that does not start with the tag, or has
// no closing tag, gives an empty string.
std::string stampOf(const std::string& reply) {
    const auto close = reply.find("</ms1970>");
    return reply.rfind("<ms1970>", 0) == 0 && close != std::string::npos ? reply.substr(8, close - 8) : std::string();
}

// Polls from stored stamps spread over the channel; returns polls per second.
double pollRate(int port, const std::vector<std::int64_t>& stamps, int polls, int clients) {
    // Polls are dealt round robin: client c takes c, c+clients, c+2*clients and so on. With 4
    // clients and 10 polls, client 1 gets polls 1, 5 and 9. Each thread writes only its own
    // failures slot, so no lock is needed. Stamps are indexed modulo their count, so poll 1000
    // asks from stamp 0 again.
    std::vector<std::thread> threads;
    std::vector<int> failures(static_cast<std::size_t>(clients), 0);
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            for (int i = c; i < polls; i += clients) {
                const auto asked = std::to_string(stamps[static_cast<std::size_t>(i) % stamps.size()]);
                if (rawGet(port, "/CQ/?ms1970=" + asked).status != 200)
                    ++failures[static_cast<std::size_t>(c)];
            }
        });
    for (auto& t : threads)
        t.join();
    // The rate spans all clients together, including starting and joining the threads.
    const double rate = polls / secondsSince(start);
    for (int f : failures)
        if (f)
            std::printf("  %d polls failed\n", f);
    return rate;
}

// The slowest of twenty polls answered while `count` connections trickle their requests; in
// milliseconds.
double slowestPollAmongTricklers(int port, int count, const std::string& opening,
                                 std::chrono::milliseconds interval) {
    // The trickling connections live for the whole function. Each of the twenty polls follows a
    // 100 ms pause, and an unanswered poll counts as 1e9 ms so it dominates the maximum.
    const TricklingClients slow(port, count, opening, interval);
    if (slow.connected() != static_cast<std::size_t>(count))
        std::printf("  only %zu of %d trickling connections made\n", slow.connected(), count);
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = Clock::now();
        const bool answered = rawGet(port, "/CQ/?ms1970=0").status == 200;
        slowest = std::max(slowest, answered ? secondsSince(start) * 1000 : 1e9);
    }
    if (slow.endedByServer() != 0)
        std::printf("  the service ended %zu trickling connections early\n", slow.endedByServer());
    return slowest;
}

struct ChurnFigures {
    bool stored = false;
    double uploadSeconds = 0;
    double slowestPollMs = 0;
    double churnPerSecond = 0;
};

// Sends one request on a fresh connection from the given source address and reads until the server
// closes or recv fails. A failed connect or a short send gives an empty reply.
std::string exchangeFrom(const std::string& address, int port, const std::string& request) {
    const int fd = rawConnect(port, address);
    if (fd < 0)
        return {};
    std::string reply;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return reply;
}

// "HTTP/1.0 200 OK" passes: characters 8 to 12 are " 200 ".
bool answered200(const std::string& reply) { return reply.rfind("HTTP/1.", 0) == 0 && reply.substr(8, 5) == " 200 "; }

ChurnFigures uploadAmongChurn(int port) {
    ChurnFigures figures;
    // The churn runs for the whole function; the 500 ms pause lets it reach the connection bound
    // before the upload begins. churnedBefore makes the drop rate count only drops during the
    // upload.
    const ChurningClients churn(port, 1500, "127.0.0.1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t churnedBefore = churn.ended();
    const std::string body(20 * 1024, 'u');
    const auto start = Clock::now();
    const int upload = rawConnect(port, "127.0.0.2");
    bool sent = upload >= 0;
    const std::string head = "PUT /CHURN/ HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    sent = sent && ::send(upload, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    // Before each 1 KiB slice, a poll from a third address is timed. sleep_until anchors the
    // slices to start, so 20 slices take about 2 s however long the polls take. Any failed send
    // ends the loop and skips reading the reply, which leaves stored false.
    for (std::size_t slice = 0; slice < 20 && sent; ++slice) {
        const auto pollStart = Clock::now();
        const bool answered =
            answered200(exchangeFrom("127.0.0.3", port, "GET /CQ/?ms1970=0 HTTP/1.0\r\n\r\n"));
        figures.slowestPollMs = std::max(figures.slowestPollMs, answered ? secondsSince(pollStart) * 1000 : 1e9);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (slice + 1)));
        sent = ::send(upload, body.data() + slice * 1024, 1024, MSG_NOSIGNAL) == 1024;
    }
    std::string reply;
    char buffer[4096];
    for (ssize_t n; sent && (n = ::recv(upload, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    if (upload >= 0)
        ::close(upload);
    figures.uploadSeconds = secondsSince(start);
    // Drops per second over the upload's span, from the moment the upload connection was opened.
    figures.churnPerSecond = static_cast<double>(churn.ended() - churnedBefore) / figures.uploadSeconds;
    figures.stored = answered200(reply);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    int polls = 20000;
    // The count is taken only when "--polls N" are the sole two arguments; anything else keeps
    // 20000.
    if (argc == 3 && std::strcmp(argv[1], "--polls") == 0)
        polls = std::max(1, std::atoi(argv[2]));

    QTemporaryDir dir;
    MailStore store(dir.filePath("bench.db").toStdString());
    store.addChannel("CQ");
    store.addChannel("WALK");
    store.addChannel("CHURN");
    // Counts the service's report lines. It is atomic because the callback runs on the service's
    // side while main reads it.
    std::atomic<std::size_t> reportLines{0};
    MailService service(store, 64 * 1024, [&](const std::string&) { ++reportLines; });
    const int port = service.bind("127.0.0.1", 0);
    if (port <= 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    std::thread server([&] { service.serve(); });

    std::vector<std::int64_t> stamps;
    for (int i = 0; i < 1000; ++i)
        stamps.push_back(store.store("CQ", messageBody(i)));

    std::printf("Mail service over loopback, one connection per request\n");
    std::printf("polls, 1000 stored messages, 1 client:   %8.0f per second   (target >= 2000)\n",
                pollRate(port, stamps, polls, 1));
    std::printf("polls, 1000 stored messages, 4 clients:  %8.0f per second   (target >= 2000)\n",
                pollRate(port, stamps, polls, 4));

    // Each post uses its own connection; failures are counted, not retried.
    const int posts = 2000;
    auto start = Clock::now();
    int failed = 0;
    for (int i = 0; i < posts; ++i)
        failed += rawPut(port, "/CQ/", messageBody(i)).status != 200;
    std::printf("posts of %zu bytes, 1 client:         %8.0f per second%s\n", messageBody(0).size(),
                posts / secondsSince(start), failed ? "   (some failed)" : "");

    // walkStart is taken before the 10000 messages are stored, so the first poll asks from before
    // all of them. Each reply's stamp becomes the next request, and the walk ends on an empty or
    // repeated stamp. Expected: 10000 steps plus one final request, 10001 in all.
    const std::int64_t walkStart = store.now();
    for (int i = 0; i < 10000; ++i)
        store.store("WALK", messageBody(i));
    start = Clock::now();
    int steps = 0;
    std::string asked = std::to_string(walkStart);
    for (;;) {
        const std::string stamp = stampOf(rawGet(port, "/WALK/?ms1970=" + asked).body);
        ++steps;
        if (stamp.empty() || stamp == asked)
            break;
        asked = stamp;
    }
    const double walkSeconds = secondsSince(start);
    std::printf("search walk over 10000 messages:         %8.2f s, %d requests, %.0f per second\n", walkSeconds,
                steps, steps / walkSeconds);

    // The opening ends inside a header line, so these request heads never finish while the
    // tricklers run.
    for (const int count : {50, 200})
        std::printf("poll among %3d trickling heads:         %8.2f ms, slowest of 20   (target < 1000)\n", count,
                    slowestPollAmongTricklers(port, count, "GET /CQ/time HTTP/1.0\r\nX-Slow: ",
                                              std::chrono::milliseconds(100)));
    // Each PUT announces 60000 bytes and then sends one byte every 500 ms, so a body would take
    // far longer than the benchmark to complete.
    std::printf("poll among 200 trickling PUT bodies:     %8.2f ms, slowest of 20   (target <= 50, quiet machine)\n",
                slowestPollAmongTricklers(port, 200, "PUT /CQ/ HTTP/1.0\r\nContent-Length: 60000\r\n\r\n",
                                          std::chrono::milliseconds(500)));

    // The difference counts only the report lines written during the churn phase.
    const std::size_t linesBefore = reportLines;
    const ChurnFigures churn = uploadAmongChurn(port);
    const std::size_t churnLines = reportLines - linesBefore;
    std::printf("20 KiB upload from 127.0.0.2 while 127.0.0.1 churns 1500 connections (%.0f dropped per second):\n"
                "  upload %s after %.2f s   (target: stored)\n"
                "  slowest of 20 polls from 127.0.0.3: %8.2f ms   (target <= 50, quiet machine)\n",
                churn.churnPerSecond, churn.stored ? "stored" : "NOT STORED", churn.uploadSeconds,
                churn.slowestPollMs);
    std::printf("  report lines written meanwhile: %zu   (target: a few a second, not one per drop)\n", churnLines);

    service.stop();
    server.join();
    // Exit status 0 requires both that the walk took exactly 10001 requests and that the upload
    // was stored.
    return steps == 10001 && churn.stored ? 0 : 1;
}
