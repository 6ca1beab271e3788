/*
 * Receives HTTP requests whole on one epoll thread and sends their replies, so that workers only
 * ever see complete requests. Loop holds each open connection in acceptance order, indexed by fd,
 * with a sorted set of deadlines and a count per address. A connection runs acceptSome or
 * takeReplies, then readHead, judge, readBody, handOver; the handler owns it until reply(), which
 * sends what it can at once and queues the rest through an eventfd for the loop to send in the
 * Reply phase. expire() runs before each wait and sets its time-out.
 */
#include "tools/mailservice/request_gate.h"

#include "tools/mailservice/refusal_summary.h"
#include "tools/mailservice/request_head.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <list>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Head and Body wait for input, Reply for room to write; handle() ignores events that do not fit
// the phase.
enum class Phase { Head, Body, Reply };

// The deadline is mirrored in Loop::deadlines_, so it is changed only through setDeadline().
struct Connection {
    Connection(int fd, Peer peer, Clock::time_point accepted, Clock::time_point deadline, Phase phase)
        : fd(fd), peer(std::move(peer)), accepted(accepted), deadline(deadline), phase(phase) {}

    int fd;
    Peer peer;
    Clock::time_point accepted;
    Clock::time_point deadline;
    Phase phase;
    std::string bytes;      // received so far, or (Reply) the reply
    std::size_t wanted = 0; // Body: the length of the head and body together
    // The head's length after judge() gave it CR LF line ends; body counts are taken past it.
    std::size_t headLength = 0;
    std::size_t sent = 0; // Reply: bytes sent
    std::string what;     // known once the head is read
};

void closeConnection(int fd) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// What the socket takes now without waiting; -1 when the connection is gone.
ssize_t sendSome(int fd, const std::string& bytes, std::size_t from) {
    // Retries only on EINTR; a full socket buffer gives 0, not -1.
    for (;;) {
        const auto n = ::send(fd, bytes.data() + from, bytes.size() - from, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// 5000 ms gives "5 s"; 1500 ms gives "1500 ms".
std::string duration(std::chrono::milliseconds time) {
    return time.count() % 1000 == 0 ? std::to_string(time.count() / 1000) + " s"
                                    : std::to_string(time.count()) + " ms";
}

// Before the judge has named the request, the quoted first line received stands for it, or
// "connection" when nothing arrived.
std::string whatOf(const Connection& c) {
    if (!c.what.empty())
        return c.what;
    return c.bytes.empty() ? "connection" : "\"" + printableFirstLine(c.bytes) + "\"";
}

// Any family other than AF_INET6 is read as IPv4.
Peer peerOf(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        return {text, ntohs(a.sin6_port)};
    }
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return {text, ntohs(a.sin_port)};
}

} // namespace

std::string Peer::text() const {
    return (address.find(':') == std::string::npos ? address : "[" + address + "]") + ":" +
           std::to_string(port);
}

// The most connections one turn of the loop accepts before it serves the others' events.
constexpr int kMostAcceptsPerTurn = 64;

// The connections the gate holds, in the order they were accepted, with their deadlines.
class RequestGate::Loop {
  public:
    // The summary writes through the gate's reporter with the default one-second period.
    Loop(RequestGate& gate, int epollFd) : gate_(gate), epollFd_(epollFd), summary_(gate.reporter_) {}
    // Only connections still in list_ are closed here; those handed out belong to the handler.
    ~Loop() {
        summary_.flushAll(Clock::now());
        for (auto& c : list_)
            closeConnection(c.fd);
    }

    void acceptSome(int listenFd);
    void handle(int fd, std::uint32_t events);
    void takeReplies(std::vector<PendingReply> replies);
    // Ends the connections whose time is up and writes the refusal counts that are due; the
    // milliseconds until the next of either, or -1.
    int expire();

  private:
    // Null for an fd no longer held, as when an earlier event in the same batch released it.
    Connection* find(int fd) {
        const auto at = byFd_.find(fd);
        return at == byFd_.end() ? nullptr : &*at->second;
    }
    // On epoll failure the fd is closed and null returned; nothing is counted.
    Connection* add(Connection c, std::uint32_t events);
    void setDeadline(Connection& c, Clock::time_point deadline);
    // Stops watching the connection and gives it back, still open.
    Connection release(int fd);
    // Connections receiving a request or sending a reply, and requests with the handler.
    std::size_t held() const { return list_.size() + gate_.handedOut_.load(); }

    void readHead(Connection& c);
    void readBody(Connection& c);
    void sendReply(Connection& c);
    void judge(Connection& c, std::size_t headLength);
    void handOver(int fd);
    void refuse(int fd, int status, const std::string& reason, const std::string& why);
    void drop(int fd, const std::string& why);
    // The connection that gives way at the bound: the oldest of the address that holds the most,
    // so that one address cannot push out the connections of others.
    int victim() const;
    void report(const Peer& peer, const std::string& verb, const std::string& reason, const std::string& line) {
        summary_.report(peer.address, verb, reason, line, Clock::now());
    }

    RequestGate& gate_;
    int epollFd_;
    // Iterators kept in byFd_ stay valid because erasing one list element leaves the others'
    // iterators intact.
    std::list<Connection> list_;
    std::unordered_map<int, std::list<Connection>::iterator> byFd_;
    // Pairs keep equal deadlines of different fds apart; begin() is always the soonest.
    std::set<std::pair<Clock::time_point, int>> deadlines_;
    // Entries reaching zero are erased, so victim() sees only addresses still held.
    std::unordered_map<std::string, std::size_t> perAddress_; // connections of list_ by address
    RefusalSummary summary_;
};

Connection* RequestGate::Loop::add(Connection c, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = c.fd;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, c.fd, &event) != 0) {
        closeConnection(c.fd);
        return nullptr;
    }
    ++perAddress_[c.peer.address];
    list_.push_back(std::move(c));
    auto& added = list_.back();
    byFd_[added.fd] = std::prev(list_.end());
    deadlines_.insert({added.deadline, added.fd});
    return &added;
}

void RequestGate::Loop::setDeadline(Connection& c, Clock::time_point deadline) {
    deadlines_.erase({c.deadline, c.fd});
    c.deadline = deadline;
    deadlines_.insert({c.deadline, c.fd});
}

// The fd must be held (at() throws otherwise) and must still be open, since the epoll removal
// needs it.
Connection RequestGate::Loop::release(int fd) {
    const auto at = byFd_.at(fd);
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    deadlines_.erase({at->deadline, fd});
    Connection c = std::move(*at);
    list_.erase(at);
    byFd_.erase(fd);
    if (const auto counted = perAddress_.find(c.peer.address); --counted->second == 0)
        perAddress_.erase(counted);
    return c;
}

// With address A holding 3 connections and B holding 1, most is 3 and the first A connection in
// list_, the oldest, is chosen. list_ must not be empty.
int RequestGate::Loop::victim() const {
    std::size_t most = 0;
    for (const auto& [address, count] : perAddress_)
        most = std::max(most, count);
    for (const auto& c : list_)
        if (perAddress_.at(c.peer.address) == most)
            return c.fd;
    return list_.front().fd;
}

// The fd is released and closed here; callers must not use the Connection afterwards.
void RequestGate::Loop::refuse(int fd, int status, const std::string& reason, const std::string& why) {
    const Connection c = release(fd);
    const std::string line = std::to_string(status) + " " + reason;
    // A 408 gives "HTTP/1.0 408 Request Timeout", then the same status and the reason as a
    // plain-text body.
    const std::string reply = "HTTP/1.0 " + line +
                              "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + line + ": " +
                              why + "\n";
    sendSome(c.fd, reply, 0); // best effort: the connection closes either way
    closeConnection(c.fd);
    // The status goes into the summary's reason, so repeats count apart by status.
    report(c.peer, "refused", std::to_string(status) + " " + why,
           "refused " + whatOf(c) + " from " + c.peer.text() + ": " + std::to_string(status) + " " + why);
}

// Unlike refuse(), nothing is sent before the close.
void RequestGate::Loop::drop(int fd, const std::string& why) {
    const Connection c = release(fd);
    closeConnection(c.fd);
    report(c.peer, "dropped", why, "dropped " + whatOf(c) + " from " + c.peer.text() + ": " + why);
}

void RequestGate::Loop::acceptSome(int listenFd) {
    const auto& limits = gate_.limits_;
    // A bounded batch a turn: clients that reconnect as fast as they are dropped keep the queue
    // full, and draining it would starve every other connection's reads and replies.
    for (int taken = 0; taken < kMostAcceptsPerTurn; ++taken) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd =
            ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Any other error, EAGAIN included, ends this turn's batch.
        if (fd < 0) {
            // Out of descriptors: a held connection gives way (see victim), or accepting pauses.
            if ((errno == EMFILE || errno == ENFILE) && !list_.empty())
                drop(victim(), "out of file descriptors");
            else if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        // held() counts requests with workers too, so list_ can be empty even at the bound.
        if (held() >= limits.maxWaiting) {
            // Every held connection is with a worker: none can give way, so the newcomer does.
            if (list_.empty()) {
                closeConnection(fd);
                const Peer peer = peerOf(address);
                const std::string why =
                    "more than " + std::to_string(limits.maxWaiting) + " connections held, all of them with workers";
                report(peer, "dropped", why, "dropped connection from " + peer.text() + ": " + why);
                continue;
            }
            // One connection gives way for each newcomer, keeping the total at the bound.
            drop(victim(), "more than " + std::to_string(limits.maxWaiting) + " connections held");
        }
        const auto now = Clock::now();
        // The head time-out counts from acceptance.
        Connection c(fd, peerOf(address), now, now + limits.headTimeout, Phase::Head);
        // A client usually sends its request with the connection: take it at once.
        if (Connection* added = add(std::move(c), EPOLLIN | EPOLLRDHUP))
            readHead(*added);
    }
}

void RequestGate::Loop::handle(int fd, std::uint32_t events) {
    Connection* c = find(fd);
    if (!c)
        return;
    if (c->phase == Phase::Head && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        readHead(*c);
    else if (c->phase == Phase::Body && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        readBody(*c);
    else if (c->phase == Phase::Reply && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)))
        sendReply(*c);
}

namespace {

enum class Reading { More, Closed };

// Appends what has arrived, at most `limit` bytes in all.
Reading receive(Connection& c, std::size_t limit) {
    char buffer[16384];
    while (c.bytes.size() < limit) {
        const auto n = ::recv(c.fd, buffer, std::min(sizeof buffer, limit - c.bytes.size()), 0);
        if (n == 0)
            return Reading::Closed;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An empty socket keeps the connection open; any other error counts as closed.
            return errno == EAGAIN || errno == EWOULDBLOCK ? Reading::More : Reading::Closed;
        }
        c.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // Stopping at the limit leaves any further bytes in the socket; callers judge the size held.
    return Reading::More;
}

} // namespace

void RequestGate::Loop::readHead(Connection& c) {
    const std::size_t headLimit = gate_.limits_.headLimit;
    // Only line feeds from two bytes before the old end are searched again; each one's check looks
    // back at earlier bytes anyway.
    const std::size_t searchFrom = c.bytes.size() < 2 ? 0 : c.bytes.size() - 2;
    // One byte past the limit tells a head that is too long from one that just fits.
    const Reading reading = receive(c, headLimit + 1);
    // With a head limit of 16384, up to 16385 bytes are read; a head ending at 16385 falls through
    // to 431.
    if (const auto length = requestHeadLength(c.bytes, searchFrom); length && *length <= headLimit)
        return judge(c, *length);
    if (c.bytes.size() > headLimit)
        return refuse(c.fd, 431, "Request Header Fields Too Large",
                      "head over " + std::to_string(headLimit) + " bytes");
    // A connection closed with nothing sent goes without reply or report.
    if (reading == Reading::Closed) {
        if (c.bytes.empty())
            closeConnection(release(c.fd).fd);
        else
            refuse(c.fd, 400, "Bad Request", "connection closed before the head was complete");
    }
}

// c.bytes holds the head as received and any body bytes after it; they are rebuilt as the CR LF
// head plus at most bodyLength body bytes, and bytes past the body are discarded.
void RequestGate::Loop::judge(Connection& c, std::size_t headLength) {
    std::string head = withCrlfLineEnds(std::string_view(c.bytes).substr(0, headLength));
    HeadVerdict verdict = gate_.judge_(head, c.peer);
    c.what = verdict.what;
    // This refusal goes straight to the reporter, outside the summary, with the judge's own reply.
    if (!verdict.taken) {
        const Connection refused = release(c.fd);
        sendSome(refused.fd, verdict.reply, 0); // best effort, as any refusal
        closeConnection(refused.fd);
        gate_.reporter_("refused " + whatOf(refused) + " from " + refused.peer.text() + ": " +
                        std::to_string(verdict.status) + " " + verdict.why);
        return;
    }
    if (!verdict.interim.empty())
        sendSome(c.fd, verdict.interim, 0); // a few bytes into an empty socket buffer
    c.headLength = head.size();
    // A 100-byte head with five bare LFs becomes 105 bytes; with a 20-byte body, wanted is 125.
    c.wanted = head.size() + verdict.bodyLength;
    c.bytes = std::move(head) + c.bytes.substr(headLength, verdict.bodyLength);
    c.phase = Phase::Body;
    // The request time-out also counts from acceptance, not from the end of the head.
    setDeadline(c, c.accepted + gate_.limits_.requestTimeout);
    // With the body already here, or no body, readBody() hands the request over at once.
    readBody(c);
}

void RequestGate::Loop::readBody(Connection& c) {
    // Reading at most wanted bytes leaves nothing past the body in the buffer.
    const Reading reading = receive(c, c.wanted);
    if (c.bytes.size() == c.wanted)
        return handOver(c.fd);
    if (reading == Reading::Closed)
        refuse(c.fd, 400, "Bad Request",
               "connection closed after " + std::to_string(c.bytes.size() - c.headLength) + " of " +
                   std::to_string(c.wanted - c.headLength) + " body bytes");
}

// release() leaves the fd open: from here only the handler, through reply(), closes it.
void RequestGate::Loop::handOver(int fd) {
    Connection c = release(fd);
    // Counted before the handler runs, since a worker may reply before it returns.
    ++gate_.handedOut_;
    gate_.handler_({c.fd, std::move(c.peer), std::move(c.what), std::move(c.bytes)});
}

// A send error or a complete reply closes the connection.
void RequestGate::Loop::sendReply(Connection& c) {
    const auto n = sendSome(c.fd, c.bytes, c.sent);
    if (n < 0 || c.sent + static_cast<std::size_t>(n) == c.bytes.size()) {
        closeConnection(release(c.fd).fd);
        return;
    }
    // Only progress renews the write time-out, counted from now; a zero send leaves the deadline
    // as it was.
    if (n > 0) {
        c.sent += static_cast<std::size_t>(n);
        setDeadline(c, Clock::now() + gate_.limits_.writeTimeout);
    }
}

// reply() has already taken each of these out of handedOut_, so held() counts them only once they
// are added.
void RequestGate::Loop::takeReplies(std::vector<PendingReply> replies) {
    const auto& limits = gate_.limits_;
    for (auto& r : replies) {
        if (!list_.empty() && held() >= limits.maxWaiting)
            drop(victim(), "more than " + std::to_string(limits.maxWaiting) + " connections held");
        const auto now = Clock::now();
        Connection c(r.fd, std::move(r.peer), now, now + limits.writeTimeout, Phase::Reply);
        c.bytes = std::move(r.bytes);
        c.sent = r.sent;
        c.what = std::move(r.what);
        // A failed add closes the fd.
        add(std::move(c), EPOLLOUT);
    }
}

// Each refuse() or drop() releases the connection and removes its entry, so the loop always moves
// on.
int RequestGate::Loop::expire() {
    const auto& limits = gate_.limits_;
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        Connection& c = *find(deadlines_.begin()->second);
        switch (c.phase) {
        case Phase::Head:
            refuse(c.fd, 408, "Request Timeout",
                   (c.bytes.empty() ? "no request within " : "head not complete within ") +
                       duration(limits.headTimeout));
            break;
        case Phase::Body:
            refuse(c.fd, 408, "Request Timeout",
                   "body not complete within " + duration(limits.requestTimeout) + " (" +
                       std::to_string(c.bytes.size() - c.headLength) + " of " +
                       std::to_string(c.wanted - c.headLength) + " bytes)");
            break;
        case Phase::Reply:
            drop(c.fd, "reply not taken within " + duration(limits.writeTimeout) + " (" +
                           std::to_string(c.sent) + " of " + std::to_string(c.bytes.size()) + " bytes sent)");
            break;
        }
    }
    auto next = summary_.flushDue(now);
    // The earlier of the next deadline and the next summary flush sets the wait.
    if (!deadlines_.empty() && (!next || deadlines_.begin()->first < *next))
        next = deadlines_.begin()->first;
    if (!next)
        return -1;
    // Rounding up keeps the wait from ending just before the deadline; 1.2 ms left gives 2, a past
    // deadline 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::max<std::int64_t>(0, left));
}

// Both eventfds are counters that epoll_wait reports readable while non-zero.
RequestGate::RequestGate(Limits limits, Judge judge, Handler handler, Reporter reporter)
    : limits_(limits), judge_(std::move(judge)), handler_(std::move(handler)), reporter_(std::move(reporter)),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), replyFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stopFd_ < 0 || replyFd_ < 0)
        throw std::runtime_error("cannot create the service's events");
}

RequestGate::~RequestGate() {
    ::close(stopFd_);
    ::close(replyFd_);
}

// The counter is never read back, so once written it stays signalled and run() stops at its next
// wait, even when stop() came before run().
void RequestGate::stop() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
}

// The worker sends what the socket takes at once; only a partial send is queued for the loop, and
// only while run() is looping.
void RequestGate::reply(const Request& request, std::string bytes) {
    --handedOut_;
    const auto n = sendSome(request.fd, bytes, 0);
    if (n < 0 || static_cast<std::size_t>(n) == bytes.size()) {
        closeConnection(request.fd);
        return;
    }
    {
        const std::lock_guard lock(replyMutex_);
        if (running_) {
            pendingReplies_.push_back(
                {request.fd, request.peer, request.what, std::move(bytes), static_cast<std::size_t>(n)});
            const std::uint64_t one = 1;
            // Several writes only add to the counter; run() takes every queued reply at one
            // wake-up.
            [[maybe_unused]] const auto written = ::write(replyFd_, &one, sizeof one);
            return;
        }
    }
    closeConnection(request.fd);
}

// All three fds are level-triggered; the stop and reply fds wake the wait from other threads.
bool RequestGate::run(int listenFd) {
    const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0)
        return false;
    // The epoll_ctl results are not checked.
    for (const int fd : {listenFd, stopFd_, replyFd_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
    }
    {
        const std::lock_guard lock(replyMutex_);
        // Before this, reply() closes a partly sent connection instead of queueing it.
        running_ = true;
    }
    bool failed = false;
    {
        Loop loop(*this, epollFd);
        for (bool stopping = false; !stopping && !failed;) {
            // Deadlines are handled and due counts written before each wait, which lasts until the
            // next of them.
            const int timeoutMs = loop.expire();
            epoll_event events[64];
            const int count = ::epoll_wait(epollFd, events, 64, timeoutMs);
            // On EINTR count is -1, so no event is handled and the loop goes round again.
            if (count < 0 && errno != EINTR)
                failed = true;
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stopFd_) {
                    // The rest of this batch is still handled before the loop ends.
                    stopping = true;
                } else if (fd == listenFd) {
                    loop.acceptSome(listenFd);
                } else if (fd == replyFd_) {
                    std::uint64_t signalled = 0;
                    // Reading clears the counter, so the level-triggered fd stops reporting until
                    // the next reply() writes.
                    [[maybe_unused]] const auto read = ::read(replyFd_, &signalled, sizeof signalled);
                    std::vector<PendingReply> replies;
                    {
                        const std::lock_guard lock(replyMutex_);
                        // Swapping keeps the lock short; takeReplies() may drop connections and
                        // report without holding it.
                        replies.swap(pendingReplies_);
                    }
                    loop.takeReplies(std::move(replies));
                } else {
                    loop.handle(fd, events[i].events);
                }
            }
        }
        // The guard is destroyed before loop, so queued replies are closed here first, then Loop's
        // destructor flushes the counts and closes what it holds.
        const std::lock_guard lock(replyMutex_);
        running_ = false;
        for (const auto& r : pendingReplies_)
            closeConnection(r.fd);
        pendingReplies_.clear();
    }
    ::close(epollFd);
    return !failed;
}
