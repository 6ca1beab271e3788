#include "tools/mailservice/request_gate.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

struct Waiting {
    int fd;
    Clock::time_point deadline;
    std::string received;
};

// Best effort: the client may be gone or its buffer full; the connection closes either way.
void answerAndClose(int fd, const char* status) {
    const std::string reply = std::string("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\n"
                              "Connection: close\r\n\r\n" + status + "\n";
    [[maybe_unused]] const auto sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// The connections that wait for their head, oldest (earliest deadline) first.
class WaitingList {
  public:
    explicit WaitingList(int epollFd) : epollFd_(epollFd) {}
    ~WaitingList() {
        for (auto& w : list_)
            ::close(w.fd);
    }

    bool empty() const { return list_.empty(); }
    std::size_t size() const { return list_.size(); }
    const Waiting& oldest() const { return list_.front(); }
    Waiting* find(int fd) {
        const auto at = byFd_.find(fd);
        return at == byFd_.end() ? nullptr : &*at->second;
    }

    // The new waiter, or nullptr when it cannot be watched (it is then closed).
    Waiting* add(int fd, Clock::time_point deadline) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            return nullptr;
        }
        list_.push_back({fd, deadline, {}});
        byFd_[fd] = std::prev(list_.end());
        return &list_.back();
    }
    // Stops watching the connection and gives it back (still open).
    Waiting release(int fd) {
        const auto at = byFd_.at(fd);
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
        Waiting w = std::move(*at);
        list_.erase(at);
        byFd_.erase(fd);
        return w;
    }

  private:
    int epollFd_;
    std::list<Waiting> list_;
    std::unordered_map<int, std::list<Waiting>::iterator> byFd_;
};

enum class Reading { Waiting, Complete, Closed, TooLong };

// Reads what has arrived; the head is complete once an empty line ends it.
Reading readMore(Waiting& w, std::size_t headLimit) {
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(w.fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return Reading::Closed;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? Reading::Waiting
                   : errno == EINTR                       ? readMore(w, headLimit)
                                                          : Reading::Closed;
        const std::size_t searchFrom = w.received.size() < 3 ? 0 : w.received.size() - 3;
        w.received.append(buffer, static_cast<std::size_t>(n));
        const auto end = w.received.find("\r\n\r\n", searchFrom);
        if (end != std::string::npos)
            return end + 4 <= headLimit ? Reading::Complete : Reading::TooLong;
        if (w.received.size() > headLimit)
            return Reading::TooLong;
    }
}

} // namespace

RequestGate::RequestGate(Limits limits, Handler handler)
    : limits_(limits), handler_(std::move(handler)), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stopFd_ < 0)
        throw std::runtime_error("cannot create the service's stop event");
}

RequestGate::~RequestGate() { ::close(stopFd_); }

void RequestGate::stop() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
}

bool RequestGate::run(int listenFd) {
    const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0)
        return false;
    for (const int fd : {listenFd, stopFd_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
    }
    bool failed = false;
    {
        WaitingList waiting(epollFd);
        auto readFrom = [&](Waiting& w) {
            switch (readMore(w, limits_.headLimit)) {
            case Reading::Waiting:
                break;
            case Reading::Complete: {
                Waiting ready = waiting.release(w.fd);
                handler_(ready.fd, std::move(ready.received));
                break;
            }
            case Reading::Closed:
                ::close(waiting.release(w.fd).fd);
                break;
            case Reading::TooLong:
                answerAndClose(waiting.release(w.fd).fd, "431 Request Header Fields Too Large");
                break;
            }
        };
        for (bool stopping = false; !stopping && !failed;) {
            int timeoutMs = -1;
            if (!waiting.empty()) {
                const auto left = waiting.oldest().deadline - Clock::now();
                timeoutMs = static_cast<int>(
                    std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
            }
            epoll_event events[64];
            const int count = ::epoll_wait(epollFd, events, 64, timeoutMs);
            if (count < 0 && errno != EINTR)
                failed = true;
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stopFd_) {
                    stopping = true;
                } else if (fd == listenFd) {
                    for (;;) {
                        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                        if (client < 0) {
                            // Out of descriptors: the longest waiter gives way, or accepting pauses.
                            if ((errno == EMFILE || errno == ENFILE) && !waiting.empty())
                                ::close(waiting.release(waiting.oldest().fd).fd);
                            else if (errno == EMFILE || errno == ENFILE)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            break;
                        }
                        if (waiting.size() >= limits_.maxWaiting)
                            ::close(waiting.release(waiting.oldest().fd).fd);
                        // A client usually sends its request with the connection: take it at once.
                        if (Waiting* w = waiting.add(client, Clock::now() + limits_.headTimeout))
                            readFrom(*w);
                    }
                } else if (Waiting* w = waiting.find(fd)) {
                    readFrom(*w);
                }
            }
            const auto now = Clock::now();
            while (!waiting.empty() && waiting.oldest().deadline <= now)
                answerAndClose(waiting.release(waiting.oldest().fd).fd, "408 Request Timeout");
        }
    }
    ::close(epollFd);
    return !failed;
}
