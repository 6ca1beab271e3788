// Reads a complete request head with the HTTP library's own parser and applies the service's
// admission rules to it, without any body: the library parses the request line and the header
// lines and answers what it cannot read (400, 414); the admission decides the rest. A refusal
// comes back as the library's whole reply, ready to send.
//
// Thread use: the request gate's thread.
#pragma once

#include "tools/mailservice/request_gate.h"

#include <httplib.h>

#include <functional>

class HeadReader : private httplib::Server {
  public:
    // True when the request is taken, its body then being as long as its one decimal
    // Content-Length says (none without one); else it sets the refusal's status and text in the
    // response.
    using Admission = std::function<bool(const httplib::Request&, httplib::Response&)>;

    explicit HeadReader(Admission admission);
    // The head with CR LF line ends, its empty line included.
    HeadVerdict read(const std::string& head, const Peer& peer);

  private:
    bool admit(const httplib::Request& req, httplib::Response& res);

    Admission admission_;
    // What the last read found; reset by each read.
    bool parsed_ = false;
    bool taken_ = false;
    std::size_t bodyLength_ = 0;
    std::string what_;
    int status_ = 0;
    std::string refusal_;
};
