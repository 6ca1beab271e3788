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
// a body over the limit 413, a time that is not a decimal number 400.
//
// Thread use: bind, serve and stop from any thread; serve blocks until stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}
class MailStore;

class MailService {
  public:
    // Receives one line for each stored or refused post.
    using Reporter = std::function<void(const std::string&)>;

    MailService(MailStore& store, std::size_t maxBody, Reporter reporter = {});
    ~MailService();
    MailService(const MailService&) = delete;
    MailService& operator=(const MailService&) = delete;

    // Binds and listens; port 0 takes a free port. Returns the port, or -1 when it cannot.
    int bind(const std::string& address, int port);
    // Answers requests until stop(); false when serving failed. A stop that comes first wins.
    bool serve();
    void stop();

  private:
    void report(const std::string& line) const;

    MailStore& store_;
    std::size_t maxBody_;
    Reporter reporter_;
    std::unique_ptr<httplib::Server> server_;
    // The server forgets a stop that comes before it runs; these make stop() wait for it.
    std::mutex lifeMutex_;
    bool serving_ = false;
    bool stopRequested_ = false;
    std::atomic<bool> finished_{false};
};
