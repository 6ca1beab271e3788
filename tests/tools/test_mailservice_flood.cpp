// One address churning connections past the mail service's bound, over real loopback sockets:
// the bound pushes out that address's own connections, so a slow upload and polls of other
// addresses are served, and the flood leaves a few counted report lines instead of one each.
#include "churning_clients.h"
#include "mail_service_fixture.h"
#include "refusal_lines.h"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string exchangeFrom(const std::string& address, int port, const std::string& request) {
    const int fd = rawConnect(port, address);
    if (fd < 0)
        return {};
    const std::string reply = sendAll(fd, request) ? readToClose(fd) : std::string();
    ::close(fd);
    return reply;
}

// Waits (at most 30 s, so a broken service cannot hang the test) until the churning clients
// have had `count` connections ended.
bool waitForEnded(const ChurningClients& churn, std::size_t count) {
    for (int i = 0; i < 3000 && churn.ended() < count; ++i)
        std::this_thread::sleep_for(10ms);
    return churn.ended() >= count;
}

bool answered200(const std::string& reply) {
    return reply.rfind("HTTP/1.", 0) == 0 && reply.substr(8, 5) == " 200 ";
}

} // namespace

TEST_F(MailServiceTest, OneAddressChurningPastTheBoundPushesOutOnlyItsOwnConnections) {
    collectLines();
    restart();
    std::string body;
    for (int i = 0; body.size() < 20 * 1024; ++i)
        body += "+60-60+180-" + std::to_string(i) + "\r\n";
    body.resize(20 * 1024);
    const auto started = std::chrono::steady_clock::now();
    std::size_t churned = 0;
    std::string uploadReply;
    {
        const ChurningClients churn(port, 1500, "127.0.0.1");
        ASSERT_TRUE(waitForEnded(churn, 500)) << "the service never reached its bound";
        const int upload = rawConnect(port, "127.0.0.2");
        ASSERT_GE(upload, 0);
        ASSERT_TRUE(sendAll(upload, "PUT /CQ/ HTTP/1.0\r\nContent-Length: 20480\r\n\r\n"));
        // A kilobyte at a time, each after another hundred connections were pushed out: the
        // upload outlives 2000 of them, twice the bound.
        bool sent = true;
        for (std::size_t slice = 0; slice < 20 && sent; ++slice) {
            ASSERT_TRUE(waitForEnded(churn, churn.ended() + 100));
            sent = sendAll(upload, body.substr(slice * 1024, 1024));
            if (slice % 5 == 0) {
                const std::string polled = exchangeFrom("127.0.0.3", port, "GET /CQ/time HTTP/1.0\r\n\r\n");
                EXPECT_TRUE(answered200(polled)) << polled;
            }
        }
        EXPECT_TRUE(sent) << "the upload's connection was ended";
        uploadReply = readToClose(upload);
        ::close(upload);
        churned = churn.ended();
        EXPECT_EQ(churn.failed(), 0u);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(answered200(uploadReply)) << uploadReply;
    const std::string stored = poll("/CQ/", "0");
    EXPECT_TRUE(stored.ends_with("</ms1970>" + body)) << stored.size() << " bytes polled";

    halt(); // writes the counts still open
    std::size_t floodLines = 0;
    std::size_t floodRefusals = 0;
    for (const auto& line : reportedLines()) {
        EXPECT_EQ(line.find("127.0.0.2"), std::string::npos) << line;
        EXPECT_EQ(line.find("127.0.0.3"), std::string::npos) << line;
        if (line.find(" from 127.0.0.1") != std::string::npos) {
            ++floodLines;
            floodRefusals += refusalsIn(line);
        }
    }
    EXPECT_GE(churned, 2500u);
    // Every connection the churning clients saw ended is in a count; those the service ended as
    // they were being closed at the end may be in it too.
    EXPECT_GE(floodRefusals, churned);
    EXPECT_LE(floodRefusals, churned + 1500);
    // Two reasons (the bound, and idle connections timed out), each a line a second at most,
    // besides its first line and its last count.
    EXPECT_LE(floodLines, 2 * (static_cast<std::size_t>(seconds) + 3)) << seconds << " s";
}
