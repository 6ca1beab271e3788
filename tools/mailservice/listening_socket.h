// The service's listening TCP socket. It sets SO_REUSEADDR (a restart may bind while old
// connections linger) but never SO_REUSEPORT: a second service on a port already served must
// fail instead of sharing the port, which would split the messages between two stores.
//
// Thread use: any thread.
#pragma once

#include <string>
#include <variant>

struct ListeningSocket {
    int fd = -1;
    int port = 0; // the port bound, also when 0 was asked
};

// Listens on the address (a numeric address or a host name) and port, 0 taking a free port;
// returns the socket (non-blocking, close-on-exec) or the reason it cannot.
std::variant<ListeningSocket, std::string> openListeningSocket(const std::string& address, int port);
