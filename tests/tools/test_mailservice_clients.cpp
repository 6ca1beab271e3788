// The stand-in mail service against slow and hostile clients over real loopback sockets: bodies
// whose end is given twice, heads that trickle in or never end, and a poll that must still be
// answered meanwhile.
#include "mail_service_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the server sends until it closes the connection (or 5 s of silence).
std::string readToClose(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Connections that send the start of a request head and then one more header byte every
// 100 ms, never ending the head, for as long as they live.
class Tricklers {
  public:
    Tricklers(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = rawConnect(port);
            if (fd >= 0 && sendAll(fd, "GET /CQ/time HTTP/1.0\r\nX-Slow: "))
                fds_.push_back(fd);
        }
        thread_ = std::thread([this] {
            while (!done_) {
                for (const int fd : fds_)
                    ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~Tricklers() {
        done_ = true;
        thread_.join();
        for (const int fd : fds_)
            ::close(fd);
    }
    std::size_t connected() const { return fds_.size(); }

  private:
    std::vector<int> fds_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

TEST_F(MailServiceTest, ChunkedPutWithASmallLengthIsRefusedAndNeverStored) {
    std::string request = "PUT /CQ/ HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n";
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
        {"PUT /CQ/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 1\r\n\r\n1\r\nx\r\n0\r\n\r\n",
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
    const Tricklers slow(port, 50);
    ASSERT_EQ(slow.connected(), 50u);
    rawPut(port, "/CQ/", "meanwhile");
    EXPECT_EQ(poll("/CQ/", "0"), "<ms1970>1700000000000</ms1970>meanwhile");
}

TEST_F(MailServiceTest, HeadNotCompleteInTimeIsAnswered408AndClosed) {
    limits.headTimeout = std::chrono::milliseconds(300);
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
}

TEST_F(MailServiceTest, OversizedHeadIsRefused) {
    const RawReply reply = rawHttp(port, "GET /CQ/time HTTP/1.0\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n");
    EXPECT_EQ(reply.status, 431);
}

TEST_F(MailServiceTest, WhenTooManyWaitTheLongestWaiterGivesWay) {
    limits.maxWaiting = 3;
    limits.headTimeout = std::chrono::minutes(1); // only making room can end a connection here
    restart();
    std::vector<int> idle;
    for (int i = 0; i < 5; ++i)
        idle.push_back(rawConnect(port));
    EXPECT_EQ(rawGet(port, "/CQ/time").status, 200);
    const timeval shortWait{2, 0};
    ::setsockopt(idle.front(), SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
    char byte = 0;
    EXPECT_EQ(::recv(idle.front(), &byte, 1, 0), 0) << "the first idle connection was dropped";
    for (const int fd : idle)
        ::close(fd);
}
