// Connections that each send the opening bytes of a request and then one more byte every
// interval for as long as they live, never finishing the request: the mail service must not
// let them hold up anyone else.
#pragma once

#include "raw_http.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class TricklingClients {
  public:
    TricklingClients(int port, int count, const std::string& opening, std::chrono::milliseconds interval) {
        for (int i = 0; i < count; ++i)
            if (const int fd = rawConnect(port); fd >= 0) {
                if (::send(fd, opening.data(), opening.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(opening.size()))
                    fds_.push_back(fd);
                else
                    ::close(fd);
            }
        thread_ = std::thread([this, interval] {
            while (!done_) {
                for (const int fd : fds_)
                    ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (auto waited = std::chrono::milliseconds(0); waited < interval && !done_;
                     waited += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TricklingClients() {
        done_ = true;
        thread_.join();
        for (const int fd : fds_)
            ::close(fd);
    }
    TricklingClients(const TricklingClients&) = delete;
    TricklingClients& operator=(const TricklingClients&) = delete;

    std::size_t connected() const { return fds_.size(); }
    // How many connections the service has answered or closed so far.
    std::size_t endedByServer() const {
        std::size_t ended = 0;
        for (const int fd : fds_) {
            char byte = 0;
            const auto n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                ++ended;
        }
        return ended;
    }

  private:
    std::vector<int> fds_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};
