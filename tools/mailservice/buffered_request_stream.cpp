/*
 * Hands the HTTP library a request already held whole in memory and keeps what it writes: read
 * copies request_ from consumed_ onward, is_readable turns false once every byte is taken, and
 * write appends to written_ for the caller to send.
 */
#include "tools/mailservice/buffered_request_stream.h"

#include <algorithm>
#include <cstring>

BufferedRequestStream::BufferedRequestStream(std::string request, std::string peerAddress, int peerPort)
    : request_(std::move(request)), peerAddress_(std::move(peerAddress)), peerPort_(peerPort) {}

bool BufferedRequestStream::is_readable() const {
    return consumed_ < request_.size();
}

ssize_t BufferedRequestStream::read(char* ptr, size_t size) {
    // At the end n is zero, which the library takes as the end of the request.
    const std::size_t n = std::min(size, request_.size() - consumed_);
    std::memcpy(ptr, request_.data() + consumed_, n);
    consumed_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t BufferedRequestStream::write(const char* ptr, size_t size) {
    written_.append(ptr, size);
    return static_cast<ssize_t>(size);
}

void BufferedRequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = peerAddress_;
    port = peerPort_;
}

void BufferedRequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    // No local socket exists; an empty ip and port -1 stand for that.
    ip.clear();
    port = -1;
}
