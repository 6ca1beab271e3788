// The mail service's request gate on its own, over real loopback sockets, with replies larger
// than the sockets take at once: the gate sends them whole to a client that reads, drops a client
// that stops reading, and keeps serving others meanwhile.
#include "raw_http.h"
#include "tools/mailservice/listening_socket.h"
#include "tools/mailservice/request_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
        auto opened = openListeningSocket("127.0.0.1", 0);
        ASSERT_TRUE(std::holds_alternative<ListeningSocket>(opened));
        listening = std::get<ListeningSocket>(opened);
        RequestGate::Limits limits;
        limits.writeTimeout = writeTimeout;
        gate = std::make_unique<RequestGate>(
            limits,
            [](const std::string& head, const Peer&) {
                HeadVerdict taken;
                taken.taken = true;
                taken.what = head.substr(0, head.find(" HTTP/"));
                return taken;
            },
            // Replies from another thread, as the service's workers do.
            [this](RequestGate::Request request) {
                std::thread([this, request = std::move(request)] {
                    gate->reply(request, replyFor(request.bytes));
                }).detach();
            },
            [this](const std::string& line) {
                const std::lock_guard lock(linesMutex);
                lines.push_back(line);
            });
        server = std::thread([this] { gate->run(listening.fd); });
    }
    void TearDown() override {
        if (!gate)
            return;
        gate->stop();
        server.join();
        ::close(listening.fd);
    }
    std::vector<std::string> reportedLines() {
        const std::lock_guard lock(linesMutex);
        return lines;
    }

    ListeningSocket listening;
    std::unique_ptr<RequestGate> gate;
    std::thread server;
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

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
