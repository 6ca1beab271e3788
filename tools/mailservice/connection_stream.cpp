/*
 * Gives the HTTP library one client connection, starting from bytes the caller already received
 * and then reading the socket itself. Reads wait on poll only until a fixed read deadline, and
 * each wait for room to write lasts up to writeTimeout. The stream owns fd and shuts it down and
 * closes it when destroyed.
 */
#include "tools/mailservice/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Any family other than AF_INET6 is read as IPv4.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    } else {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(int fd, std::string received, Clock::time_point readDeadline,
                                   std::chrono::milliseconds writeTimeout)
    : fd_(fd), received_(std::move(received)), readDeadline_(readDeadline), writeTimeout_(writeTimeout) {}

// shutdown ends the connection for the peer even if another copy of fd is still open.
ConnectionStream::~ConnectionStream() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
}

// Rounds up and clamps to 0..60000 ms: a deadline 1.2 s away gives 1200, a passed one gives 0, so
// poll returns at once.
int ConnectionStream::msUntilDeadline() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(readDeadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// A signal restarts poll with the whole timeout; true on any event, including error or hangup,
// false on timeout or failure.
bool ConnectionStream::waitFor(short events, int timeoutMs) const {
    pollfd p{fd_, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0;
    }
}

bool ConnectionStream::is_readable() const {
    // Bytes already received count as readable without touching the socket.
    return consumed_ < received_.size() || waitFor(POLLIN, msUntilDeadline());
}

bool ConnectionStream::is_writable() const {
    return waitFor(POLLOUT, static_cast<int>(writeTimeout_.count()));
}

// Received bytes are handed out first; only after they run out is the socket read.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (consumed_ < received_.size()) {
        const std::size_t n = std::min(size, received_.size() - consumed_);
        std::memcpy(ptr, received_.data() + consumed_, n);
        consumed_ += n;
        return static_cast<ssize_t>(n);
    }
    for (;;) {
        const auto n = ::recv(fd_, ptr, size, 0);
        // Zero means the client closed; other errors go straight back.
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return n;
        // EAGAIN or EWOULDBLOCK means nothing has arrived yet, so it waits, giving up with -1 once
        // the read deadline passes.
        if (errno != EINTR && !waitFor(POLLIN, msUntilDeadline()))
            return -1;
    }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a partial count goes
        // back for the library to resend the rest.
        const auto n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return n;
        if (errno != EINTR && !is_writable())
            return -1;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // If getpeername fails, ip and port stay as the caller passed them.
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}
