// The mail service's request gate on its own, over real loopback sockets, with replies larger
// than the sockets take at once: the gate sends them whole to a client that reads, drops a client
// that stops reading, and keeps serving others meanwhile. Requests its handler keeps count
// towards the connections it holds.
#include "raw_http.h"
#include "tools/mailservice/listening_socket.h"
#include "tools/mailservice/request_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Larger than a loopback connection's socket buffers on both sides together.
const std::size_t BigReply = 24 * 1024 * 1024;

std::string replyFor(const std::string& head) {
    if (head.rfind("GET /big ", 0) != 0)
        return "HTTP/1.0 200 OK\r\n\r\nsmall";
    std::string reply = "HTTP/1.0 200 OK\r\n\r\n";
    reply.reserve(reply.size() + BigReply);
    for (std::size_t i = 0; i < BigReply; ++i)
        reply += static_cast<char>('a' + i % 26);
    return reply;
}

class RequestGateTest : public ::testing::Test {
  protected:
    void start(std::chrono::milliseconds writeTimeout) {
        RequestGate::Limits limits;
        limits.writeTimeout = writeTimeout;
        // Replies from another thread, as the service's workers do.
        start(limits, [this](RequestGate::Request request) {
            std::thread([this, request = std::move(request)] {
                gate->reply(request, replyFor(request.bytes));
            }).detach();
        });
    }
    void start(RequestGate::Limits limits, RequestGate::Handler handler) {
        auto opened = openListeningSocket("127.0.0.1", 0);
        ASSERT_TRUE(std::holds_alternative<ListeningSocket>(opened));
        listening = std::get<ListeningSocket>(opened);
        gate = std::make_unique<RequestGate>(
            limits,
            [](const std::string& head, const Peer&) {
                HeadVerdict taken;
                taken.taken = true;
                taken.what = head.substr(0, head.find(" HTTP/"));
                return taken;
            },
            std::move(handler),
            [this](const std::string& line) {
                const std::lock_guard lock(linesMutex);
                lines.push_back(line);
                changed.notify_all();
            });
        server = std::thread([this] { gate->run(listening.fd); });
    }
    void TearDown() override {
        if (!gate)
            return;
        gate->stop();
        server.join();
        ::close(listening.fd);
        for (const auto& request : kept)
            ::close(request.fd);
    }
    std::vector<std::string> reportedLines() {
        const std::lock_guard lock(linesMutex);
        return lines;
    }
    // Whether the condition, checked under linesMutex, came true within a few seconds.
    template <typename Condition> bool waitFor(Condition condition) {
        std::unique_lock lock(linesMutex);
        return changed.wait_for(lock, 5s, condition);
    }

    ListeningSocket listening;
    std::unique_ptr<RequestGate> gate;
    std::thread server;
    std::mutex linesMutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::vector<RequestGate::Request> kept; // by a handler that does not reply; under linesMutex
};

// Whether the server ended the connection (rawConnect's sockets give up reading after 5 s).
bool closedByServer(int fd) {
    char byte = 0;
    const auto n = ::recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

} // namespace

TEST_F(RequestGateTest, ReplyLargerThanTheSocketTakesArrivesWhole) {
    start(10s); // a reader that the machine's load holds up for a moment is not dropped
    const RawReply reply = rawGet(listening.port, "/big");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body.size(), BigReply);
    for (std::size_t i = 0; i < BigReply; i += 4099)
        ASSERT_EQ(reply.body[i], static_cast<char>('a' + i % 26)) << i;
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_THAT(reportedLines(), ::testing::IsEmpty());
}

TEST_F(RequestGateTest, ClientThatStopsReadingIsDroppedAndOthersAreServed) {
    start(300ms);
    const int stuck = rawConnect(listening.port);
    ASSERT_GE(stuck, 0);
    const std::string request = "GET /big HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(stuck, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));

    const RawReply other = rawGet(listening.port, "/small");
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, "small");

    pollfd p{stuck, POLLRDHUP, 0};
    for (int i = 0; i < 200 && reportedLines().empty(); ++i)
        ::poll(&p, 1, 50);
    ::close(stuck);
    EXPECT_THAT(
        reportedLines(),
        ::testing::ElementsAre(::testing::MatchesRegex(
            R"(dropped GET /big from 127\.0\.0\.1:[0-9]+: reply not taken within 300 ms \([0-9]+ of )" +
            std::to_string(BigReply + 19) + R"( bytes sent\))")));
}

TEST_F(RequestGateTest, WhenEveryHeldRequestIsWithAWorkerTheNewcomerIsClosed) {
    RequestGate::Limits limits;
    limits.maxWaiting = 3;
    limits.headTimeout = 1min; // only the bound can end a connection here
    limits.requestTimeout = 1min;
    start(limits, [this](RequestGate::Request request) {
        const std::lock_guard lock(linesMutex);
        kept.push_back(std::move(request));
        changed.notify_all();
    });
    const auto keptCount = [this] {
        const std::lock_guard lock(linesMutex);
        return kept.size();
    };
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(rawConnect(listening.port));
        ASSERT_GE(clients.back(), 0);
        ASSERT_TRUE(sendAll(clients.back(), "PUT /" + std::to_string(i) + " HTTP/1.0\r\n\r\n"));
        ASSERT_TRUE(waitFor([&] { return kept.size() == std::size_t(i) + 1; }));
    }

    const int newcomer = rawConnect(listening.port);
    ASSERT_GE(newcomer, 0);
    sendAll(newcomer, "PUT /3 HTTP/1.0\r\n\r\n"); // may find the connection closed already
    EXPECT_TRUE(closedByServer(newcomer));
    ::close(newcomer);
    ASSERT_TRUE(waitFor([&] { return !lines.empty(); }));
    EXPECT_EQ(keptCount(), 3u);
    EXPECT_THAT(reportedLines(),
                ::testing::ElementsAre(::testing::MatchesRegex(
                    R"(dropped connection from 127\.0\.0\.1:[0-9]+: more than 3 connections held, )"
                    "all of them with workers")));

    // One reply makes room again.
    const RequestGate::Request first = [this] {
        const std::lock_guard lock(linesMutex);
        RequestGate::Request taken = kept.front();
        kept.erase(kept.begin());
        return taken;
    }();
    gate->reply(first, "HTTP/1.0 200 OK\r\n\r\nfirst");
    std::string answer(64, '\0');
    const auto got = ::recv(clients.front(), answer.data(), answer.size(), MSG_WAITALL);
    EXPECT_EQ(answer.substr(0, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "HTTP/1.0 200 OK\r\n\r\nfirst");
    clients.push_back(rawConnect(listening.port));
    ASSERT_GE(clients.back(), 0);
    ASSERT_TRUE(sendAll(clients.back(), "PUT /4 HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(waitFor([&] { return kept.size() == 3; }));
    {
        const std::lock_guard lock(linesMutex);
        EXPECT_EQ(kept.back().what, "PUT /4");
        EXPECT_EQ(lines.size(), 1u);
    }
    for (const int fd : clients)
        ::close(fd);
}
