/*
 * Opens the service's listening TCP socket. getaddrinfo resolves the address and port; each
 * address it yields is tried in turn, and the first one that binds and listens is returned
 * together with the port the kernel actually gave it. When none works, the text of the last
 * failure comes back instead.
 */
#include "tools/mailservice/listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads the bound port back, so that asking for port 0 reports the port actually chosen; -1 when
// getsockname fails.
int boundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

} // namespace

std::variant<ListeningSocket, std::string> openListeningSocket(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV makes getaddrinfo read the port only as a number, with no service-name
    // lookup; AI_PASSIVE asks for addresses fit to bind on.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
        return std::string(::gai_strerror(rc));

    // Each failed attempt overwrites this, so the last failure's reason is the one returned; this
    // text remains only when no entry is tried.
    std::string why = "no usable address";
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            const int bound = boundPort(fd);
            // A port that cannot be read back counts as a failure: the socket is closed and the
            // next address is tried.
            if (bound > 0) {
                ::freeaddrinfo(found);
                return ListeningSocket{fd, bound};
            }
        }
        why = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return why;
}
