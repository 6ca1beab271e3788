// A plain HTTP/1.0 exchange over a loopback TCP socket, written byte for byte, so that tests and
// the benchmark can talk to the mail service without any HTTP client library and can send
// requests that a library would refuse to build.
#pragma once

#include <map>
#include <string>

struct RawReply {
    bool connected = false;
    int status = 0;                            // 0: no status line came back
    std::map<std::string, std::string> header; // names in lower case
    std::string body;
    bool closedByServer = false; // the server ended the connection after the reply
};

// A socket connected to 127.0.0.1:port, whose reads and writes give up after 5 s; -1 when the
// connection fails. For tests that send a request piece by piece. A client of another address
// names it (any of 127.0.0.0/8) as fromAddress.
int rawConnect(int port, const std::string& fromAddress = {});

// Sends all of bytes on a connected socket; false when the connection ends first.
bool sendAll(int fd, const std::string& bytes);
// Everything the server sends until it closes the connection (or 5 s of silence on a socket of
// rawConnect's).
std::string readToClose(int fd);

// Sends the request bytes to 127.0.0.1:port and reads until the server closes (or 5 s pass).
RawReply rawHttp(int port, const std::string& request);

// "GET path HTTP/1.0" with the header lines the mail client sends.
RawReply rawGet(int port, const std::string& path);
// "PUT path HTTP/1.0" with Content-Length and the body.
RawReply rawPut(int port, const std::string& path, const std::string& body);
