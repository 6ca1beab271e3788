// Connections from one address that send nothing and reconnect as soon as the service drops
// them, keeping `count` connections open: a client that tries to push everyone else out of the
// mail service's bound on connections.
#pragma once

#include "raw_http.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>
#include <unordered_set>

class ChurningClients {
  public:
    ChurningClients(int port, int count, std::string fromAddress)
        : port_(port), from_(std::move(fromAddress)), epollFd_(::epoll_create1(EPOLL_CLOEXEC)) {
        for (int i = 0; i < count; ++i)
            open();
        thread_ = std::thread([this] { churn(); });
    }
    ~ChurningClients() {
        done_ = true;
        thread_.join();
        ::close(epollFd_);
        for (const int fd : open_)
            ::close(fd);
    }
    ChurningClients(const ChurningClients&) = delete;
    ChurningClients& operator=(const ChurningClients&) = delete;

    // Connections the service has ended so far, each replaced by a new one.
    std::size_t ended() const { return ended_; }
    // Connections that could not be made.
    std::size_t failed() const { return failed_; }

  private:
    void open() {
        const int fd = rawConnect(port_, from_);
        if (fd < 0) {
            ++failed_;
            return;
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
        open_.insert(fd);
    }
    // Whether the service has closed the connection; a refusal's reply before it is read away.
    static bool endedByService(int fd) {
        char buffer[512];
        for (;;) {
            const auto got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                continue;
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
    }
    void churn() {
        epoll_event events[256];
        while (!done_) {
            const int n = ::epoll_wait(epollFd_, events, 256, 10);
            for (int i = 0; i < n && !done_; ++i) {
                const int fd = events[i].data.fd;
                if (!endedByService(fd))
                    continue;
                ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
                open_.erase(fd);
                ::close(fd);
                ++ended_;
                open();
            }
        }
    }

    int port_;
    std::string from_;
    int epollFd_;
    std::unordered_set<int> open_; // the churning thread's, once it runs
    std::atomic<bool> done_{false};
    std::atomic<std::size_t> ended_{0};
    std::atomic<std::size_t> failed_{0};
    std::thread thread_;
};
