// The mail service's HTTP side: one request per connection, answered from the store.
//
//   GET /channels            "<channels>" and one "<channel>NAME</channel>" per offered channel
//   GET /CHANNEL/time        "<ms1970>NOW</ms1970>"
//   GET /CHANNEL/?ms1970=T   "<ms1970>STAMP</ms1970>" and the channel's first message after T as it was
//                            posted, or "<ms1970>T</ms1970>" with T exactly as asked when there is none;
//                            without T (or with an empty one) the channel's first message
//   PUT /CHANNEL/            stores the body as one message stamped on arrival; "<ms1970>STAMP</ms1970>"
//
// Other paths and unknown channels get 404, other methods 405, a PUT without Content-Length 411,
// a body over the limit 413, a time that is not a decimal number 400. A request with
// Transfer-Encoding (bodies are only taken by their length), with two Content-Length lines, or
// with both is refused (400; a PUT with Transfer-Encoding alone 411), before any body is read.
// The channels offered are those of the store when the service is made, less any that no client can
// reach ("." and "..", which HTTP clients drop from a path).
//
// A request goes to a worker only once it has arrived whole, and its reply is sent by the
// request gate's thread, so clients that trickle their request, send nothing, or read their reply
// slowly hold no worker and cannot starve others.
//
// Thread use: bind, serve and stop from any thread; serve blocks until stop. The reporter is
// called from the gate and the workers, one line at a time.
#pragma once

#include "tools/mailservice/request_gate.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class ThreadPool;
}
class HeadReader;
class MailStore;
class RequestServer;

struct ConnectionLimits {
    std::chrono::milliseconds headTimeout{5000};     // the request head, from the connection's acceptance
    std::chrono::milliseconds requestTimeout{15000}; // the whole request, from the connection's acceptance
    std::chrono::milliseconds writeTimeout{5000};    // each wait for the client to take more of the reply
    std::size_t workers = 16;                        // requests answered at once
    std::size_t maxWaiting = 1000;                   // requests being received, answered or replied to
};

class MailService {
  public:
    // Receives one line for each stored message, each refused or dropped request, and each failure;
    // the gate sums up repeats of one address for one reason in a line with their count.
    using Reporter = std::function<void(const std::string&)>;

    // Throws MailStoreError when the store cannot list its channels.
    MailService(MailStore& store, std::size_t maxBody, Reporter reporter = {}, ConnectionLimits limits = {});
    ~MailService();
    MailService(const MailService&) = delete;
    MailService& operator=(const MailService&) = delete;

    // Binds and listens; port 0 takes a free port. Returns the port, or -1 when it cannot (a port
    // already served included); bindError() then says why.
    int bind(const std::string& address, int port);
    const std::string& bindError() const { return bindError_; }
    const std::vector<std::string>& channels() const { return offered_; }
    // Answers requests until stop(); false when serving failed. A stop that comes first wins.
    bool serve();
    void stop();

  private:
    void report(const std::string& line);
    bool offers(const std::string& channel) const;
    void answer(RequestGate::Request request);

    MailStore& store_;
    std::size_t maxBody_;
    Reporter reporter_;
    std::mutex reportMutex_;
    ConnectionLimits limits_;
    std::vector<std::string> offered_;
    std::unique_ptr<RequestServer> server_;
    std::unique_ptr<HeadReader> headReader_;
    RequestGate gate_;
    std::unique_ptr<httplib::ThreadPool> workers_;
    int listenFd_ = -1;
    std::string bindError_;
};
