// A TCP relay on 127.0.0.1 between the mail client and the mail service that can lose the reply
// to a post: the post reaches the service whole, the service's reply is read to its end (so the
// service has stored the message and answered), and the client's connection is then closed with
// nothing sent. One connection at a time, on a thread of its own; the client makes one request
// per connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace mail_testing {

class ReplyDroppingProxy {
  public:
    explicit ReplyDroppingProxy(int servicePort) : servicePort_(servicePort) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 8) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ReplyDroppingProxy() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listenFd_);
    }
    ReplyDroppingProxy(const ReplyDroppingProxy&) = delete;
    ReplyDroppingProxy& operator=(const ReplyDroppingProxy&) = delete;

    // 0 when the relay could not listen.
    int port() const { return port_; }

    // The replies of this many coming posts are lost.
    std::atomic<int> postRepliesToDrop{0};
    // Posts whose reply was lost after the service had answered.
    std::atomic<int> repliesDropped{0};

  private:
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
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

    // Moves the request to the service and its reply back until the service closes.
    void relay(int client) {
        const int service = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(servicePort_);
        if (::connect(service, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(service);
            return;
        }
        std::string request;
        bool dropReply = false;
        bool decided = false;
        char buffer[16384];
        pollfd fds[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        while (!stop_) {
            if (::poll(fds, 2, 20) <= 0)
                continue;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    fds[0].fd = -1;  // the client is done sending; its reply may still go
                } else {
                    if (!decided && request.size() < 4)
                        request.append(buffer, static_cast<std::size_t>(n));
                    if (!decided && request.size() >= 4) {
                        decided = true;
                        dropReply = request.compare(0, 4, "PUT ") == 0 && postRepliesToDrop.fetch_sub(1) > 0;
                    }
                    ::send(service, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                }
            }
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(service, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                if (!dropReply)
                    ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        if (dropReply)
            ++repliesDropped;
        ::close(service);
    }

    int servicePort_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace mail_testing
