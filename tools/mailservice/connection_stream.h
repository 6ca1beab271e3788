// One client connection as the HTTP library reads and writes it: first the bytes the request
// gate already received, then the socket. Reading the rest of the request ends at a deadline,
// and each write waits at most the write time-out, so a slow or silent client holds a worker
// for a bounded time. The connection is shut down and closed with the stream.
//
// Thread use: the worker that handles the connection.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

class ConnectionStream final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int fd, std::string received, Clock::time_point readDeadline,
                     std::chrono::milliseconds writeTimeout);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

  private:
    bool waitFor(short events, int timeoutMs) const;
    int msUntilDeadline() const;

    int fd_;
    std::string received_;
    std::size_t consumed_ = 0;
    Clock::time_point readDeadline_;
    std::chrono::milliseconds writeTimeout_;
};
