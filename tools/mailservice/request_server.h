// The HTTP library's handling of a request the request gate took whole: parsing, routing to the
// handlers registered, and the reply, written into a string instead of a socket.
//
// Thread use: answer() from any thread once the handlers are registered.
#pragma once

#include "tools/mailservice/request_gate.h"

#include <httplib.h>

#include <string>

class RequestServer : public httplib::Server {
  public:
    // The reply to the request's bytes (its head with CR LF line ends, then its whole body).
    std::string answer(const RequestGate::Request& request);
};
