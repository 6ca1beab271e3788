// The HTTP client of the mail client: one HTTP/1.0 request per connection, blocking for the
// caller while the window thread's events keep running, so timer ticks, datagrams and clicks can
// run nested inside a request. A busy state covers the whole request, from before the lookup to
// the last byte. Window thread only; an implementation may do its work on a thread of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cw {

struct HttpReply {
    long status = 0;
    std::string body;
};

// A request that produced no reply: a bad URL, a failed lookup or connection, no progress for
// the time-out, a body past the size limit, a redirect that is not allowed, or disconnect().
struct HttpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether a request failed because its reply was longer than HttpClient::MAX_BODY: the service
// answered, the client could not take the answer.
bool isReplyTooLarge(const HttpError& error);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Sets the line of that name (letter case ignored) to value, or adds it.
void setHttpHeader(HttpHeaders& headers, const std::string& name, const std::string& value);

class HttpClient {
  public:
    static constexpr int TIMEOUT_MS = 15000;              // without progress
    static constexpr std::size_t MAX_BODY = 1024 * 1024;  // a longer reply fails the request
    static constexpr int MAX_REDIRECTS = 5;               // followed only to http URLs

    virtual ~HttpClient() = default;

    // Each returns the reply, whatever its HTTP status, or throws HttpError. Throws HttpError
    // at once when a request is already under way.
    virtual HttpReply get(const std::string& url) = 0;
    virtual HttpReply put(const std::string& url, const std::string& body) = 0;

    // A request is under way.
    virtual bool busy() const = 0;
    // Ends the request under way, whose caller then gets HttpError; nothing when idle.
    virtual void disconnect() = 0;

    // Runs once the header list is assembled ("From" with localProgram) and before connecting.
    std::function<void(HttpHeaders&)> aboutToSend;
    std::string localProgram = "Dalvo";

  protected:
    HttpHeaders requestHeaders() const;
};

} // namespace cw
