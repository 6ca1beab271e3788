/*
 * A UDP endpoint on a non-blocking socket, watched by a QSocketNotifier on the window thread.
 * open() either uses a literal address at once or starts an asynchronous host look-up, and Bind()
 * then creates and binds the socket and reports opened. Each notifier wake reads datagrams one at
 * a time into one buffer and raises dataAvailable for each, and during that call receive() may
 * copy the datagram out. A round ends after a count or a time share, and a wake nested inside a
 * handler's event loop pauses the notifier until the outer round ends.
 */
#include "platform/qt_udp_endpoint.h"

#include <QHostInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cw {

namespace {

// Room for the bursts of a busy channel or a sent text file while the window thread is busy
// elsewhere; the kernel caps it at its own limit.
constexpr int RECEIVE_BUFFER_BYTES = 1 << 20;
// Size of the single buffer datagram_; with MSG_TRUNC, recvfrom still returns the full length of a
// longer datagram, and receive() caps its copy against both.
constexpr std::size_t LARGEST_DATAGRAM = 65536;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The socket address of a (v4 or v6) address and port; its length.
socklen_t ToSocketAddress(const QHostAddress& address, std::uint16_t port, sockaddr_storage& name) {
    // Cleared first, so fields not set below, such as sin6_flowinfo and padding, are zero.
    name = {};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(name);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, bytes.c, sizeof(bytes.c));
        // A scope id that is not a number gives 0 from toUInt, which leaves the scope unset.
        v6.sin6_scope_id = static_cast<std::uint32_t>(address.scopeId().toUInt());
        return sizeof(sockaddr_in6);
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(name);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    // Any address that is not IPv6 is treated as IPv4; toIPv4Address is in host order, hence
    // htonl.
    v4.sin_addr.s_addr = htonl(address.toIPv4Address());
    return sizeof(sockaddr_in);
}

std::uint16_t PortOf(const sockaddr_storage& name) {
    // sin_port and sin6_port lie at the same offset.
    return ntohs(reinterpret_cast<const sockaddr_in&>(name).sin_port);
}

} // namespace

QtUdpEndpoint::QtUdpEndpoint(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock ? *clock : steadyClock_), datagram_(LARGEST_DATAGRAM) {}

QtUdpEndpoint::~QtUdpEndpoint() {
    // A look-up still pending is aborted so its result is not delivered to a destroyed endpoint.
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    ReleaseSocket();
}

void QtUdpEndpoint::open(const QString& remoteHost, std::uint16_t remotePort, std::uint16_t localPort) {
    // Works only from Closed: a call while Connecting or Open is ignored, so close() must come
    // first to reopen.
    if (state_ != State::Closed)
        return;
    remotePort_ = remotePort;
    wantedLocalPort_ = localPort;
    remote_.clear();
    // A literal v4 or v6 address skips the look-up, so opened or error is reported before open()
    // returns.
    const QHostAddress literal(remoteHost.trimmed());
    if (!literal.isNull()) {
        remote_ = literal;
        Bind();
        return;
    }
    state_ = State::Connecting;
    // The result arrives later through Resolved; lookupId_ lets close() and the destructor abort
    // the look-up.
    lookupId_ = QHostInfo::lookupHost(remoteHost.trimmed(), this, [this](const QHostInfo& info) {
        Resolved(info.addresses(), info.errorString());
    });
}

void QtUdpEndpoint::Resolved(const QList<QHostAddress>& addresses, const QString& errorText) {
    lookupId_ = -1;
    // A result that arrives after close() has left Connecting is ignored.
    if (state_ != State::Connecting)
        return;
    // IPv4 first: the reflector and the broadcast address are IPv4 in practice.
    const auto v4 = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress& a) {
        return a.protocol() == QAbstractSocket::IPv4Protocol;
    });
    // An empty list means the look-up failed; errorText carries Qt's reason.
    if (addresses.isEmpty()) {
        Fail(QString("Host not found: %1").arg(errorText));
        return;
    }
    // A name that resolves to an IPv6 and then an IPv4 address uses the IPv4 one; with only IPv6
    // addresses, the first is used.
    remote_ = v4 != addresses.end() ? *v4 : addresses.first();
    Bind();
}

void QtUdpEndpoint::Bind() {
    const bool v6 = remote_.protocol() == QAbstractSocket::IPv6Protocol;
    // The socket family follows the remote address, so the socket talks to that family only.
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Fail(SystemError(errno));
        return;
    }
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER_BYTES, sizeof(RECEIVE_BUFFER_BYTES));
    const int on = 1;
    // Only the limited broadcast address turns on SO_BROADCAST.
    if (remote_ == QHostAddress(QHostAddress::Broadcast))
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    // V6ONLY keeps the IPv6 socket from also taking IPv4-mapped traffic.
    if (v6)
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    // No SO_REUSEADDR: a port in use by another program is a failure, not a shared port.
    sockaddr_storage any;
    // Binds to the wildcard address of the family; a wanted port of 0 lets the kernel choose, and
    // localPort() reads that back.
    const socklen_t length =
        ToSocketAddress(v6 ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(QHostAddress::AnyIPv4),
                        wantedLocalPort_, any);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), length) != 0) {
        Fail(SystemError(errno));
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QtUdpEndpoint::ReadPending);
    // The state is Open before opened runs, so the handler may send at once.
    state_ = State::Open;
    if (events_.opened)
        events_.opened();
}

void QtUdpEndpoint::Fail(const QString& text) {
    // Closes any socket already made, so a failed bind leaves no descriptor behind; the state is
    // Closed before error runs, so the handler may call open() again.
    ReleaseSocket();
    state_ = State::Closed;
    Report(text);
}

void QtUdpEndpoint::Report(const QString& text) {
    if (events_.error)
        events_.error(text);
}

// The notifier may be the one whose signal is running: it goes with the next event round.
void QtUdpEndpoint::ReleaseSocket() {
    if (notifier_) {
        // Disabled at once, so no further activation arrives before the deferred delete.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // A datagram held for receive() goes with the socket.
    datagramWaiting_ = false;
}

std::uint16_t QtUdpEndpoint::localPort() const {
    sockaddr_storage name{};
    socklen_t length = sizeof(name);
    // 0 while not Open, or when getsockname fails.
    if (state_ != State::Open || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&name), &length) != 0)
        return 0;
    return PortOf(name);
}

bool QtUdpEndpoint::send(const void* data, std::size_t len) {
    // Refused unless Open: the error handler hears why and the caller gets false.
    if (state_ != State::Open) {
        Report("Send on a closed socket");
        return false;
    }
    sockaddr_storage to;
    const socklen_t length = ToSocketAddress(remote_, remotePort_, to);
    ssize_t written;
    // Retried only when a signal interrupts the call; any other failure, or a short write, is
    // reported.
    do
        written = ::sendto(fd_, data, len, 0, reinterpret_cast<const sockaddr*>(&to), length);
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(len)) {
        Report(SystemError(errno));
        return false;
    }
    // dataSent runs only after the whole datagram was handed to the kernel.
    if (events_.dataSent)
        events_.dataSent();
    return true;
}

void QtUdpEndpoint::ReadPending() {
    if (reading_) {
        // A handler of this round runs an event loop: the round reads on once it returns.
        if (notifier_)
            notifier_->setEnabled(false);
        return;
    }
    reading_ = true;
    // The descriptor is kept so the loop stops if a handler closes the endpoint meanwhile; state_
    // is checked as well.
    const int fd = fd_;
    const std::int64_t roundStart = clock_.nowNs();
    // A round ends once ROUND_SHARE_NS have passed since it began or DATAGRAMS_PER_ROUND were
    // read, whichever comes first.
    const auto shareLeft = [&] { return clock_.nowNs() - roundStart < ROUND_SHARE_NS; };
    for (int n = 0;
         n < DATAGRAMS_PER_ROUND && shareLeft() && state_ == State::Open && fd_ == fd && TakeDatagram();
         ++n) {
        // receive() can take the datagram only during dataAvailable; afterwards it is dropped,
        // read or not.
        datagramWaiting_ = true;
        if (events_.dataAvailable)
            events_.dataAvailable();
        datagramWaiting_ = false;
    }
    reading_ = false;
    // What is still waiting makes the notifier report again from the next event round.
    if (notifier_)
        notifier_->setEnabled(true);
}

// Returns false on any failure, including EAGAIN when nothing is queued, and that ends the round.
bool QtUdpEndpoint::TakeDatagram() {
    sockaddr_storage from{};
    socklen_t fromLength = sizeof(from);
    ssize_t n;
    // MSG_TRUNC: the datagram's whole length even when the buffer held less.
    do
        n = ::recvfrom(fd_, datagram_.data(), datagram_.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                       &fromLength);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    // With MSG_TRUNC this may exceed datagram_.size(); receive() allows for that.
    datagramLength_ = static_cast<std::size_t>(n);
    datagramSender_ = QHostAddress(reinterpret_cast<const sockaddr*>(&from));
    datagramPort_ = PortOf(from);
    return true;
}

std::int64_t QtUdpEndpoint::receive(void* buf, std::size_t size, QHostAddress* sender,
                                    std::uint16_t* senderPort) {
    // Works only inside dataAvailable and only once per datagram; a second call returns -1.
    if (!datagramWaiting_)
        return -1;
    datagramWaiting_ = false;
    // The copy is capped by the caller's size and by the buffer: a 100-byte datagram read with
    // size 64 copies 64 bytes and returns -1.
    std::memcpy(buf, datagram_.data(), std::min({datagramLength_, size, datagram_.size()}));
    if (sender)
        *sender = datagramSender_;
    if (senderPort)
        *senderPort = datagramPort_;
    // Returns -1 for a datagram longer than size, even though its first size bytes were copied.
    return datagramLength_ > size ? -1 : static_cast<std::int64_t>(datagramLength_);
}

void QtUdpEndpoint::close() {
    // Closing during a look-up aborts it and reports no closed event, since opened never ran.
    if (state_ == State::Connecting) {
        if (lookupId_ >= 0)
            QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
        state_ = State::Closed;
        return;
    }
    // A second close() does nothing.
    if (state_ != State::Open)
        return;
    ReleaseSocket();
    state_ = State::Closed;
    if (events_.closed)
        events_.closed();
}

} // namespace cw
