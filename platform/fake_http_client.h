// An HTTP client for tests: each request is answered by the test's handler, with the client
// busy while the handler runs (a handler may run events or nested calls to show re-entry).
// Records every request with its header lines. Window thread only.
#pragma once

#include "platform/http_client.h"

#include <functional>
#include <string>
#include <vector>

namespace cw {

class FakeHttpClient final : public HttpClient {
  public:
    struct Request {
        std::string method;
        std::string url;
        std::string body;
        HttpHeaders headers;
    };

    // Returns the reply or throws HttpError; the default answers 404 with an empty body.
    std::function<HttpReply(const Request&)> handler;

    HttpReply get(const std::string& url) override { return perform("GET", url, {}); }
    HttpReply put(const std::string& url, const std::string& body) override { return perform("PUT", url, body); }
    bool busy() const override { return busy_; }
    void disconnect() override { disconnected_ = busy_; }

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    bool disconnected() const { return disconnected_; }

  private:
    HttpReply perform(const std::string& method, const std::string& url, const std::string& body) {
        if (busy_)
            throw HttpError("a request is already under way");
        if (url.empty())
            throw HttpError("no URL");
        requests_.push_back({method, url, body, requestHeaders()});
        busy_ = true;
        disconnected_ = false;
        struct Idle {
            bool& busy;
            ~Idle() { busy = false; }
        } idle{busy_};
        HttpReply reply = handler ? handler(requests_.back()) : HttpReply{404, {}};
        if (disconnected_)
            throw HttpError("request ended");
        return reply;
    }

    bool busy_ = false;
    bool disconnected_ = false;
    std::vector<Request> requests_;
};

} // namespace cw
