#include "tools/mailservice/request_server.h"

#include "tools/mailservice/buffered_request_stream.h"

std::string RequestServer::answer(const RequestGate::Request& request) {
    BufferedRequestStream stream(request.bytes, request.peer.address, request.peer.port);
    bool closed = false;
    // The gate has passed on the library's "100 Continue" and received the body.
    process_request(stream, true, closed, [](httplib::Request& req) { req.headers.erase("Expect"); });
    return stream.written();
}
