/*
 * Runs each GET or PUT with a curl easy handle on a worker thread while the window thread waits in
 * a local QEventLoop until the worker queues the loop's quit. The Transfer holds everything the
 * curl callbacks read and write; RequestCancel is shared between the window thread and the worker
 * under a mutex, holding the live socket so that a cancel can shut it down at once. perform allows
 * one request at a time and turns an oversized body, a stall, a cancel or a curl failure into
 * HttpError.
 */
#include "platform/curl_http_client.h"

#include <QEventLoop>
#include <QMetaObject>

#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace cw {

// The end of a request asked for from the window thread: the worker's socket is shut down at
// once, so the transfer fails without waiting for curl's next progress call.
struct RequestCancel {
    std::mutex mutex;
    bool cancelled = false;
    // Set by onOpenSocket and cleared by onCloseSocket, both under the mutex, so cancel and
    // bytesMoved never see a socket that curl has already closed.
    curl_socket_t socket = CURL_SOCKET_BAD;

    void cancel() {
        const std::lock_guard lock(mutex);
        cancelled = true;
        if (socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
    }
    bool isCancelled() {
        const std::lock_guard lock(mutex);
        return cancelled;
    }
    // The bytes the connection has received and had acknowledged so far, status line and
    // header included; nullopt while there is no connection.
    std::optional<std::uint64_t> bytesMoved() {
        const std::lock_guard lock(mutex);
        if (socket == CURL_SOCKET_BAD)
            return std::nullopt;
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
            return std::nullopt;
        // Received plus acknowledged bytes, so a stalled download and a stalled upload both leave
        // the sum unchanged.
        return info.tcpi_bytes_received + info.tcpi_bytes_acked;
    }
};

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Transfer {
    std::string url;
    std::string upload;
    std::size_t uploaded = 0;
    bool isPut = false;
    HttpHeaders headers;
    std::shared_ptr<RequestCancel> cancel;
    std::chrono::milliseconds noProgressTimeout{HttpClient::TIMEOUT_MS};

    // The no-progress watch: restarted whenever the connection moves a byte.
    std::optional<std::uint64_t> lastMoved;
    // Starts at construction and is reset by onProgress each time the byte count changes or there
    // is no connection.
    SteadyClock::time_point lastProgress = SteadyClock::now();
    bool stalled = false;

    std::string body;
    bool tooLarge = false;
    long status = 0;
    CURLcode result = CURLE_OK;
    std::string error;
};

std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    // Returning fewer bytes than offered makes curl abort with a write error; tooLarge lets
    // perform report the size limit instead of that error.
    if (t->body.size() + len > HttpClient::MAX_BODY) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, len);
    return len;
}

std::size_t onUpload(char* buffer, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Gives at most what remains of the body; 0 once everything is sent, which tells curl the
    // upload is complete.
    const std::size_t len = std::min(size * n, t->upload.size() - t->uploaded);
    std::memcpy(buffer, t->upload.data() + t->uploaded, len);
    t->uploaded += len;
    return len;
}

// A redirect sends the body again from its start.
int onSeekUpload(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    // Only absolute seeks within the body are honoured; anything else tells curl it cannot rewind.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > t->upload.size())
        return CURL_SEEKFUNC_CANTSEEK;
    t->uploaded = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Curl's own low-speed check counts body bytes only, so a status line and header trickled in
// would be abandoned; this watch counts every byte the connection receives or gets acknowledged.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel->isCancelled())
        return 1;
    const auto now = SteadyClock::now();
    const auto moved = t->cancel->bytesMoved();
    // Any change resets the watch. Example with a 5000 ms time-out: the count stays at 1200 from t
    // = 0; a call at t = 4999 returns 0, one at t = 5000 marks the transfer stalled.
    if (!moved || moved != t->lastMoved) {
        // Connecting (a new connection on a redirect too) is watched by the connect time-out.
        t->lastMoved = moved;
        t->lastProgress = now;
        return 0;
    }
    if (now - t->lastProgress < t->noProgressTimeout)
        return 0;
    t->stalled = true;
    return 1;
}

curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    RequestCancel& c = *static_cast<Transfer*>(user)->cancel;
    const std::lock_guard lock(c.mutex);
    // A cancel that arrives before the connection opens makes curl fail to create the socket,
    // ending the transfer.
    if (c.cancelled)
        return CURL_SOCKET_BAD;
    c.socket = ::socket(address->family, address->socktype, address->protocol);
    return c.socket;
}

int onCloseSocket(void* user, curl_socket_t socket) {
    RequestCancel& c = *static_cast<Transfer*>(user)->cancel;
    const std::lock_guard lock(c.mutex);
    // Only forgets the tracked socket, so closing an older connection after a redirect leaves the
    // newer one reachable by cancel.
    if (c.socket == socket)
        c.socket = CURL_SOCKET_BAD;
    return ::close(socket);
}

void run(Transfer& t) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        t.result = CURLE_FAILED_INIT;
        return;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* lines = nullptr;
    for (const auto& [name, value] : t.headers)
        lines = curl_slist_append(lines, (name + ": " + value).c_str());
    // A header with no value removes the "Expect: 100-continue" line curl would add to a PUT, so
    // the body is sent without waiting for an interim reply.
    lines = curl_slist_append(lines, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    // No signals for time-outs: the transfer runs on a thread other than the main one.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    // Only plain http is accepted, both for the request and for any redirect it follows.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(HttpClient::MAX_REDIRECTS));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(HttpClient::TIMEOUT_MS));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &t);
    if (t.isPut) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeekUpload);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.upload.size()));
    }
    t.result = curl_easy_perform(easy);
    // Stays 0 when no response line arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.status);
    t.error = errorText[0] != 0 ? errorText : curl_easy_strerror(t.result);
    curl_slist_free_all(lines);
    curl_easy_cleanup(easy);
}

} // namespace

// Each client initialises curl globally and releases it in its destructor.
CurlHttpClient::CurlHttpClient(std::chrono::milliseconds noProgressTimeout)
    : noProgressTimeout_(noProgressTimeout), cancel_(std::make_shared<RequestCancel>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttpClient::~CurlHttpClient() { curl_global_cleanup(); }

HttpReply CurlHttpClient::get(const std::string& url) { return perform(false, url, {}); }

HttpReply CurlHttpClient::put(const std::string& url, const std::string& body) { return perform(true, url, body); }

// Does nothing when no request runs; otherwise the waiting perform ends with "request ended".
void CurlHttpClient::disconnect() {
    if (busy_)
        cancel_->cancel();
}

HttpReply CurlHttpClient::perform(bool isPut, const std::string& url, const std::string& body) {
    // Also refuses a nested request started by an event handled in the waiting loop below.
    if (busy_)
        throw HttpError("a request is already under way");
    if (url.empty())
        throw HttpError("no URL");
    busy_ = true;
    // A fresh cancel per request, so a cancel of an earlier request cannot end this one.
    cancel_ = std::make_shared<RequestCancel>();

    Transfer t;
    t.url = url;
    t.upload = body;
    t.isPut = isPut;
    t.cancel = cancel_;
    t.noProgressTimeout = noProgressTimeout_;
    try {
        t.headers = requestHeaders();
    } catch (...) {
        // busy_ must fall back, or every later request would be refused.
        busy_ = false;
        throw;
    }

    QEventLoop loop;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // t and loop are captured by reference; both outlive the thread because perform joins it
    // before returning.
    std::thread worker([&t, done, &loop] {
        run(t);
        done->store(true);
        // Queued, so the quit runs on the window thread inside loop.exec.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A worker that finished before this point needs no loop.
    if (!done->load())
        loop.exec();
    // The loop also ends when the application quits; the request is then abandoned.
    if (!done->load())
        cancel_->cancel();
    // Waits for the worker; after a cancel the shut-down socket makes curl return promptly.
    worker.join();
    busy_ = false;

    // Size and stall are checked before the curl result because both also make curl report an
    // error, which would hide the real cause.
    if (t.tooLarge)
        throw HttpError("reply body larger than " + std::to_string(MAX_BODY) + " bytes");
    if (t.stalled)
        throw HttpError("no progress for " + std::to_string(noProgressTimeout_.count()) + " ms");
    if (t.result != CURLE_OK)
        throw HttpError(cancel_->isCancelled() ? "request ended" : t.error);
    // Any HTTP status, 404 or 500 too, comes back as a reply; only transport failures throw.
    return {t.status, std::move(t.body)};
}

} // namespace cw
