// A TCP relay on 127.0.0.1 between the mail client and the mail service that can lie as a
// faulty network or service would:
// - lose the reply to a post: the post reaches the service whole, the service's reply is read to
//   its end (so the service has stored the message and answered), and the client's connection is
//   then closed with nothing sent;
// - lose a post on the way: the connection is closed before anything reaches the service;
// - answer the time itself: the next time requests get the times queued in timeAnswers (an empty
//   entry lets the service answer), and every time the service gives is moved by timeShift.
// One connection at a time, on a thread of its own; the client makes one request per connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace mail_testing {

class LyingMailProxy {
  public:
    explicit LyingMailProxy(int servicePort) : servicePort_(servicePort) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LyingMailProxy() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listenFd_);
    }
    LyingMailProxy(const LyingMailProxy&) = delete;
    LyingMailProxy& operator=(const LyingMailProxy&) = delete;

    // 0 when the relay could not listen.
    int port() const { return port_; }

    // The replies of this many coming posts are lost.
    std::atomic<int> postRepliesToDrop{0};
    // Posts whose reply was lost after the service had answered.
    std::atomic<int> repliesDropped{0};
    // This many coming posts are lost before they reach the service.
    std::atomic<int> postsToLose{0};
    std::atomic<int> postsLost{0};
    // Added to every time the service answers to a time request.
    std::atomic<std::int64_t> timeShift{0};

    // The answers to the coming time requests; an empty one is the service's own.
    void queueTimeAnswers(std::initializer_list<std::optional<std::int64_t>> answers) {
        const std::lock_guard lock(mutex_);
        timeAnswers_.insert(timeAnswers_.end(), answers);
    }
    // Time requests seen so far.
    int timeRequests() const { return timeRequests_; }

  private:
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    static bool takeOne(std::atomic<int>& count) {
        int left = count.load();
        while (left > 0 && !count.compare_exchange_weak(left, left - 1)) {
        }
        return left > 0;
    }

    static void sendAll(int fd, const std::string& bytes) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    static std::string timeReply(std::int64_t time) {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<ms1970>" + std::to_string(time) +
               "</ms1970>";
    }

    std::optional<std::int64_t> nextTimeAnswer() {
        const std::lock_guard lock(mutex_);
        if (timeAnswers_.empty())
            return std::nullopt;
        const auto answer = timeAnswers_.front();
        timeAnswers_.pop_front();
        return answer;
    }

    void run() {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept(listenFd_, nullptr, nullptr);
            if (client < 0)
                continue;
            relay(client);
            ::close(client);
        }
    }

    // The request's first line decides what the relay does with it.
    std::string readRequestLine(int client, std::string& request) {
        char buffer[16384];
        while (!stop_ && request.find("\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        return request.substr(0, request.find("\r\n"));
    }

    // Moves the request to the service and its reply back until the service closes.
    void relay(int client) {
        std::string request;
        const std::string line = readRequestLine(client, request);
        const bool post = line.rfind("PUT ", 0) == 0;
        const bool time = line.rfind("GET ", 0) == 0 && line.find("/time ") != std::string::npos;
        if (post && takeOne(postsToLose)) {
            ++postsLost;
            return;
        }
        if (time) {
            ++timeRequests_;
            if (const auto told = nextTimeAnswer()) {
                sendAll(client, timeReply(*told));
                return;
            }
        }
        const int service = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(servicePort_);
        if (::connect(service, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(service);
            return;
        }
        sendAll(service, request);
        const bool dropReply = post && takeOne(postRepliesToDrop);
        const std::int64_t shift = time ? timeShift.load() : 0;
        std::string reply;
        char buffer[16384];
        pollfd fds[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        while (!stop_) {
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    fds[0].fd = -1; // the client is done sending; its reply may still go
                else
                    ::send(service, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(service, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                if (shift != 0)
                    reply.append(buffer, static_cast<std::size_t>(n));
                else if (!dropReply)
                    ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        if (shift != 0) {
            const std::size_t at = reply.find("<ms1970>");
            if (at != std::string::npos)
                sendAll(client, timeReply(std::stoll(reply.substr(at + 8)) + shift));
        }
        if (dropReply)
            ++repliesDropped;
        ::close(service);
    }

    int servicePort_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> timeRequests_{0};
    std::mutex mutex_;
    std::deque<std::optional<std::int64_t>> timeAnswers_;
    std::thread thread_;
};

} // namespace mail_testing
