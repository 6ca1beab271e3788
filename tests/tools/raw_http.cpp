/*
 * Builds a plain HTTP client on POSIX sockets. rawConnect opens the loopback connection, sendAll
 * writes the whole request, and readUntilEnd collects bytes until the peer closes or the 5 s
 * receive time-out ends the wait. parseReply then splits those bytes into status, lower-cased
 * header names and body. rawHttp chains these steps for one request on one connection, and rawGet
 * and rawPut only build the request text with the client's header lines.
 */
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

// The status is read from characters 9 to 11 of the status line, so "HTTP/1.0 404 Not Found" gives
// 404; shorter or non-HTTP heads leave status at 0. The body is filled only when the blank line
// was found, otherwise everything counts as head and the body stays empty.
void parseReply(const std::string& bytes, RawReply& reply) {
    const auto headerEnd = bytes.find("\r\n\r\n");
    const std::string head = bytes.substr(0, headerEnd);
    if (head.rfind("HTTP/1.", 0) == 0 && head.size() >= 12)
        reply.status = std::stoi(head.substr(9, 3));
    // Header lines start after the status line; a head of one line leaves npos here and skips the
    // loop.
    std::size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
        lineStart += 2;
        const auto lineEnd = head.find("\r\n", lineStart);
        const std::string line =
            head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        if (const auto colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            // A name that comes twice keeps its last value.
            reply.header[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        lineStart = lineEnd;
    }
    if (headerEnd != std::string::npos)
        reply.body = bytes.substr(headerEnd + 4);
}

} // namespace

int rawConnect(int port, const std::string& fromAddress) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return -1;
    // Without these time-outs a silent server would block a read forever; with them recv gives -1
    // after 5 s.
    timeval timeout{5, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Binding the socket to another 127.x address before connecting makes the service see that
    // source; the port is left at 0 so the kernel picks one.
    if (!fromAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr) != 1 ||
            ::bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(sock);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// What the server sends until the connection ends; whether the server closed it (not a time-out
// or an error) goes to closedByServer when asked.
std::string readUntilEnd(int fd, bool* closedByServer) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        // Only an orderly close (0) sets the flag; a time-out or error (-1) leaves it false.
        if (n == 0 && closedByServer)
            *closedByServer = true;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::string readToClose(int fd) {
    return readUntilEnd(fd, nullptr);
}

RawReply rawHttp(int port, const std::string& request) {
    RawReply reply;
    const int sock = rawConnect(port);
    if (sock < 0)
        return reply;
    reply.connected = true;
    sendAll(sock, request); // a refusal may come before the whole body is taken
    const std::string bytes = readUntilEnd(sock, &reply.closedByServer);
    ::close(sock);
    parseReply(bytes, reply);
    return reply;
}

RawReply rawGet(int port, const std::string& path) {
    return rawHttp(port,
                   "GET " + path +
                       " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-type: text/html\r\nUser-Agent: ORVANTA\r\n"
                       "From: Dalvo\r\n\r\n");
}

// Content-Length is the byte count of body, so bytes such as Latin-1 characters count one each.
RawReply rawPut(int port, const std::string& path, const std::string& body) {
    return rawHttp(port,
                   "PUT " + path +
                       " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-type: text/html\r\nUser-Agent: ORVANTA\r\n"
                       "From: Dalvo\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
}
