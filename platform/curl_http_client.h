// The HTTP client over libcurl: each request runs on a worker thread of its own while the
// caller waits in a local event loop. Window thread only (the worker touches nothing of Qt but
// the queued call that wakes the waiting loop).
#pragma once

#include "platform/http_client.h"

#include <chrono>
#include <memory>

namespace cw {

struct RequestCancel;

class CurlHttpClient final : public HttpClient {
  public:
    // A request that moves no byte for the no-progress time-out fails.
    explicit CurlHttpClient(std::chrono::milliseconds noProgressTimeout = std::chrono::milliseconds(TIMEOUT_MS));
    ~CurlHttpClient() override;

    HttpReply get(const std::string& url) override;
    HttpReply put(const std::string& url, const std::string& body) override;
    bool busy() const override { return busy_; }
    void disconnect() override;

  private:
    HttpReply perform(bool isPut, const std::string& url, const std::string& body);

    std::chrono::milliseconds noProgressTimeout_;
    bool busy_ = false;
    std::shared_ptr<RequestCancel> cancel_;
};

} // namespace cw
