// The stand-in mail service against slow and hostile clients over real loopback sockets: bodies
// whose end is given twice, heads and bodies that trickle in or never end, a poll that must still
// be answered meanwhile, and the line each refusal leaves.
#include "mail_service_fixture.h"
#include "trickling_clients.h"

#include <gmock/gmock.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::MatchesRegex;

namespace {

// Where a report line says a request came from, as a regular expression.
const std::string From = R"( from 127\.0\.0\.1:[0-9]+: )";

// A request sent whole, after which the client sends nothing more but waits for the reply.
std::string sendThenHalfClose(int port, const std::string& request) {
    const int fd = rawConnect(port);
    if (fd < 0 || !sendAll(fd, request))
        return {};
    ::shutdown(fd, SHUT_WR);
    const std::string reply = readToClose(fd);
    ::close(fd);
    return reply;
}

} // namespace

TEST_F(MailServiceTest, ChunkedPutWithASmallLengthIsRefusedAndNeverStored) {
    std::string request =
        "PUT /CQ/ HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 50; ++i)
        request += "fa0\r\n" + std::string(4000, 'c') + "\r\n"; // 200000 bytes in all
    request += "0\r\n\r\n";
    EXPECT_EQ(rawHttp(port, request).status, 400);
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>0</ms1970>");
    EXPECT_EQ(rawGet(port, "/CQ/").body, "<ms1970></ms1970>");
}

TEST_F(MailServiceTest, BodiesAreTakenOnlyByASingleContentLength) {
    struct Case {
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"PUT /CQ/ HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", 400},
        {"PUT /CQ/ HTTP/1.0\r\nContent-Length: 5\r\nContent-Length: 1\r\n\r\nxxxxx", 400},
        {"PUT /CQ/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: "
         "1\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         400},
        {"PUT /CQ/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 411},
        {"GET /CQ/time HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", 400},
        {"GET /CQ/time HTTP/1.0\r\nContent-Length: 999999999999\r\n\r\nxxxx", 413},
        {"GET /CQ/time HTTP/1.0\r\nContent-Length: 2\r\n\r\nxx", 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawHttp(port, c.request).status, c.status) << c.request;
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>0</ms1970>");
}

TEST_F(MailServiceTest, PollIsAnsweredWhileFiftyConnectionsTrickleTheirHeads) {
    const TricklingClients slow(port, 50, "GET /CQ/time HTTP/1.0\r\nX-Slow: ", 100ms);
    ASSERT_EQ(slow.connected(), 50u);
    rawPut(port, "/CQ/", "meanwhile");
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>1700000000000</ms1970>meanwhile");
}

TEST_F(MailServiceTest, HeadNotCompleteInTimeIsAnswered408AndClosed) {
    limits.headTimeout = std::chrono::milliseconds(300);
    collectLines();
    restart();
    // A byte every 50 ms keeps each read short, but the whole head is still late.
    const int fd = rawConnect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /CQ/time HTTP/1.0\r\nX-Slow: "));
    pollfd p{fd, POLLIN, 0};
    for (int i = 0; i < 100 && ::poll(&p, 1, 50) == 0; ++i)
        ::send(fd, "x", 1, MSG_NOSIGNAL);
    EXPECT_EQ(readToClose(fd).rfind("HTTP/1.0 408 ", 0), 0u);
    ::close(fd);

    const int silent = rawConnect(port);
    ASSERT_GE(silent, 0);
    EXPECT_EQ(readToClose(silent).rfind("HTTP/1.0 408 ", 0), 0u);
    ::close(silent);
    EXPECT_EQ(rawGet(port, "/CQ/time").status, 200);
    EXPECT_THAT(reportedLines(),
                ElementsAre(MatchesRegex(R"(refused "GET /CQ/time HTTP/1\.0")" + From +
                                         "408 head not complete within 300 ms"),
                            MatchesRegex("refused connection" + From + "408 no request within 300 ms")));
}

TEST_F(MailServiceTest, OversizedHeadIsRefused) {
    const RawReply reply =
        rawHttp(port, "GET /CQ/time HTTP/1.0\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n");
    EXPECT_EQ(reply.status, 431);
}

TEST_F(MailServiceTest, WhenTooManyWaitTheLongestWaiterGivesWay) {
    limits.maxWaiting = 3;
    limits.headTimeout = std::chrono::minutes(1); // only making room can end a connection here
    limits.requestTimeout = std::chrono::minutes(1);
    collectLines();
    restart();
    std::vector<int> idle;
    idle.push_back(rawConnect(port));
    // This one waits for its body.
    ASSERT_TRUE(sendAll(idle.back(), "PUT /CQ/ HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc"));
    ASSERT_EQ(rawGet(port, "/CQ/time").status, 200); // the head above has been read by now
    for (int i = 0; i < 4; ++i)
        idle.push_back(rawConnect(port));
    EXPECT_EQ(rawGet(port, "/CQ/time").status, 200);
    const timeval shortWait{2, 0};
    ::setsockopt(idle.front(), SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
    char byte = 0;
    EXPECT_EQ(::recv(idle.front(), &byte, 1, 0), 0) << "the first idle connection was dropped";
    for (const int fd : idle)
        ::close(fd);
    const auto lines = reportedLines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_THAT(lines.front(), MatchesRegex("dropped PUT /CQ/" + From + "more than 3 connections held"));
}

TEST_F(MailServiceTest, UnfinishedBodiesAreRefusedWithALine) {
    limits.requestTimeout = std::chrono::milliseconds(400);
    collectLines();
    restart();
    // The body stops coming: the whole request is late.
    const RawReply late = rawHttp(port, "PUT /CQ/ HTTP/1.0\r\nContent-Length: 100\r\n\r\nfive.");
    EXPECT_EQ(late.status, 408);
    // The client ends its side before the body is complete.
    const std::string cut = sendThenHalfClose(port, "PUT /CQ/ HTTP/1.0\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(cut.rfind("HTTP/1.0 400 ", 0), 0u);
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>0</ms1970>");
    EXPECT_THAT(reportedLines(),
                ElementsAre(MatchesRegex("refused PUT /CQ/" + From +
                                         R"(408 body not complete within 400 ms \(5 of 100 bytes\))"),
                            MatchesRegex("refused PUT /CQ/" + From +
                                         "400 connection closed after 3 of 10 body bytes")));
}

TEST_F(MailServiceTest, HeadEndedByBareLineFeedsIsReadAtOnce) {
    struct Case {
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET /CQ/time HTTP/1.0\n\n", 200},
        {"GET /CQ/time HTTP/1.0\nHost: x\r\nFrom: Dalvo\n\n", 200},
        {"GET /CQ/time HTTP/1.0\r\nHost: x\r\n\n", 200},
        {"GET /CQ/time HTTP/1.0\nHost: x\n\r\n", 200},
        {"GET /NOSUCH/time HTTP/1.0\n\n", 404},
        {"PUT /CQ/ HTTP/1.0\n\n", 411},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawHttp(port, c.request).status, c.status) << c.request;
    // The body is taken as it came, line feeds and all.
    EXPECT_EQ(rawHttp(port, "PUT /CQ/ HTTP/1.0\nContent-Length: 6\n\nab\ncd\n").status, 200);
    EXPECT_THAT(poll("/CQ/", "0"), EndsWith("</ms1970>ab\ncd\n"));
}

TEST_F(MailServiceTest, ClientWaitingForContinueGetsItOnceAndIsStored) {
    const int fd = rawConnect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "PUT /CQ/ HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                            "Content-Length: 5\r\n\r\n"));
    std::string interim;
    char byte = 0;
    while (interim.find("\r\n\r\n") == std::string::npos && ::recv(fd, &byte, 1, 0) == 1)
        interim += byte;
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(sendAll(fd, "hello"));
    const std::string reply = readToClose(fd);
    ::close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 ", 0), 0u) << reply;
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>1700000000000</ms1970>hello");
}
