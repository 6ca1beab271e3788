#include "tools/mailservice/request_server.h"

#include "tools/mailservice/buffered_request_stream.h"

std::string RequestServer::answer(const RequestGate::Request& request) {
    BufferedRequestStream stream(request.bytes, request.peer.address, request.peer.port);
    bool closed = false;
    // The gate has passed on the library's "100 Continue" and received the body. A body is
    // taken as the bytes sent whatever its type: the library would read a multipart one into
    // form fields and leave the body to be stored empty.
    process_request(stream, true, closed, [](httplib::Request& req) {
        req.headers.erase("Expect");
        req.headers.erase("Content-Type");
    });
    return stream.written();
}
