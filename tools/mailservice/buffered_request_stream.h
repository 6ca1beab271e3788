// One request as the HTTP library reads it, from bytes that have all been received already,
// and the reply the library writes, kept for the caller to send. No read or write here ever
// waits on the client: the request gate receives and sends.
//
// Thread use: one thread at a time.
#pragma once

#include <httplib.h>

#include <string>

class BufferedRequestStream final : public httplib::Stream {
  public:
    BufferedRequestStream(std::string request, std::string peerAddress, int peerPort);

    // What the library wrote.
    const std::string& written() const { return written_; }

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    // Past the received bytes the request has ended.
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    // No socket: the library must not wait on one.
    socket_t socket() const override { return INVALID_SOCKET; }

  private:
    std::string request_;
    std::size_t consumed_ = 0;
    std::string written_;
    std::string peerAddress_;
    int peerPort_;
};
