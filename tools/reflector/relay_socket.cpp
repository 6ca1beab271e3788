#include "tools/reflector/relay_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

namespace reflector {

namespace {

Peer FromAddress(const sockaddr_in6& name) {
    if (name.sin6_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(name);
        return Peer::IPv4(ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port));
    }
    Peer p;
    std::memcpy(p.address.data(), &name.sin6_addr, 16);
    p.port = ntohs(name.sin6_port);
    return p;
}

socklen_t ToAddress(const Peer& p, int family, sockaddr_in6& name) {
    if (family == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(name);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(p.port);
        v4.sin_addr.s_addr = htonl(p.ToIPv4());
        return sizeof(sockaddr_in);
    }
    name.sin6_family = AF_INET6;
    name.sin6_port = htons(p.port);
    name.sin6_flowinfo = 0;
    name.sin6_scope_id = 0;
    std::memcpy(&name.sin6_addr, p.address.data(), 16);
    return sizeof(sockaddr_in6);
}

} // namespace

RelaySocket::RelaySocket(ReflectorCore& core)
    : core_(core), slots_(RECEIVE_BATCH * SLOT_SIZE), senders_(RECEIVE_BATCH), inControls_(RECEIVE_BATCH),
      inVectors_(RECEIVE_BATCH), inMessages_(RECEIVE_BATCH), receivers_(SEND_BATCH), outControls_(SEND_BATCH),
      outVectors_(SEND_BATCH), outMessages_(SEND_BATCH) {
    for (std::size_t i = 0; i < RECEIVE_BATCH; ++i) {
        inVectors_[i] = {slots_.data() + i * SLOT_SIZE, SLOT_SIZE};
        inMessages_[i].msg_hdr.msg_iov = &inVectors_[i];
        inMessages_[i].msg_hdr.msg_iovlen = 1;
    }
    for (std::size_t i = 0; i < SEND_BATCH; ++i) {
        outMessages_[i].msg_hdr.msg_name = &receivers_[i];
        outMessages_[i].msg_hdr.msg_iov = &outVectors_[i];
        outMessages_[i].msg_hdr.msg_iovlen = 1;
    }
}

RelaySocket::~RelaySocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RelaySocket::Open(const std::string& address, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0)
        return ::gai_strerror(lookup);
    family_ = found->ai_family;
    fd_ = ::socket(family_, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::string error;
    // Bound to "::", IPv4 stations are served too, as IPv4-mapped peers of the same channels.
    const int v6only = 0;
    // Only a socket bound to every address needs to learn which one each datagram reached; one
    // bound to a single address answers from it anyway, without a control message per copy.
    const bool wildcard =
        family_ == AF_INET6
            ? IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr)
            : reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr == htonl(INADDR_ANY);
    const int on = wildcard ? 1 : 0;
    // Room for the bursts of a busy channel while the copies of the last batch go out; the
    // kernel caps it at its own limit.
    const int receiveBuffer = 4 << 20;
    if (fd_ >= 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    if (fd_ < 0 ||
        (family_ == AF_INET6 && ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only)) != 0) ||
        // Each datagram comes with the local address it was sent to, which its answers leave from.
        (family_ == AF_INET6 ? ::setsockopt(fd_, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof(on))
                             : ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on))) != 0 ||
        ::bind(fd_, found->ai_addr, found->ai_addrlen) != 0) {
        error = std::strerror(errno);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    ::freeaddrinfo(found);
    return error;
}

std::uint16_t RelaySocket::LocalPort() const {
    sockaddr_in6 name{};
    socklen_t length = sizeof(name);
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&name), &length) != 0)
        return 0;
    return ntohs(name.sin6_port); // at the same offset in sockaddr_in
}

void RelaySocket::Drain(std::uint64_t now) {
    for (std::size_t batch = 0; batch < BATCHES_PER_DRAIN; ++batch) {
        const std::size_t count = ReceiveBatch();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* data = slots_.data() + i * SLOT_SIZE;
            const std::size_t length = inMessages_[i].msg_len;
            const std::vector<Peer>& receivers =
                core_.Handle(data, length, FromAddress(senders_[i]), now, ReachedAddress(i));
            const std::vector<LocalAddress>& sources = core_.ReplySources();
            for (std::size_t k = 0; k < receivers.size(); ++k)
                Queue(receivers[k], sources[k], data, length);
        }
        // Every copy leaves before the next batch reuses the slots.
        Flush();
        if (count < RECEIVE_BATCH)
            return;
    }
}

std::size_t RelaySocket::ReceiveBatch() {
    for (std::size_t i = 0; i < RECEIVE_BATCH; ++i) {
        inMessages_[i].msg_hdr.msg_name = &senders_[i];
        inMessages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in6);
        inMessages_[i].msg_hdr.msg_control = inControls_[i].bytes;
        inMessages_[i].msg_hdr.msg_controllen = sizeof(inControls_[i].bytes);
    }
    int count;
    do
        count = ::recvmmsg(fd_, inMessages_.data(), RECEIVE_BATCH, MSG_DONTWAIT, nullptr);
    while (count < 0 && errno == EINTR);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

LocalAddress RelaySocket::ReachedAddress(std::size_t i) {
    msghdr& header = inMessages_[i].msg_hdr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof(info));
            // The local address the system took the datagram for (for a broadcast, the
            // interface's own); the route back chooses the interface.
            LocalAddress local;
            local.address = Peer::IPv4(ntohl(info.ipi_spec_dst.s_addr), 0).address;
            return local;
        }
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
            in6_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof(info));
            LocalAddress local;
            std::memcpy(local.address.data(), &info.ipi6_addr, 16);
            local.interfaceIndex = info.ipi6_ifindex; // a link-local address needs its interface
            return local;
        }
    }
    return {};
}

void RelaySocket::Queue(const Peer& to, const LocalAddress& from, const std::uint8_t* data, std::size_t length) {
    if (queued_ == SEND_BATCH)
        Flush();
    mmsghdr& m = outMessages_[queued_];
    m.msg_hdr.msg_namelen = ToAddress(to, family_, receivers_[queued_]);
    m.msg_hdr.msg_control = nullptr;
    m.msg_hdr.msg_controllen = 0;
    if (from.Known()) {
        ControlSlot& control = outControls_[queued_];
        std::memset(control.bytes, 0, sizeof(control.bytes));
        m.msg_hdr.msg_control = control.bytes;
        cmsghdr* c = reinterpret_cast<cmsghdr*>(control.bytes);
        if (family_ == AF_INET) {
            in_pktinfo info{};
            std::memcpy(&info.ipi_spec_dst, from.address.data() + 12, 4);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(info));
            std::memcpy(CMSG_DATA(c), &info, sizeof(info));
            m.msg_hdr.msg_controllen = CMSG_SPACE(sizeof(info));
        } else {
            in6_pktinfo info{};
            std::memcpy(&info.ipi6_addr, from.address.data(), 16);
            info.ipi6_ifindex = from.interfaceIndex;
            c->cmsg_level = IPPROTO_IPV6;
            c->cmsg_type = IPV6_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(info));
            std::memcpy(CMSG_DATA(c), &info, sizeof(info));
            m.msg_hdr.msg_controllen = CMSG_SPACE(sizeof(info));
        }
    }
    outVectors_[queued_] = {const_cast<std::uint8_t*>(data), length};
    ++queued_;
}

// The socket blocks while its send buffer is full: a copy of a record already taken in waits for
// room rather than being dropped.
void RelaySocket::Flush() {
    std::size_t sent = 0;
    while (sent < queued_) {
        const int n = ::sendmmsg(fd_, outMessages_.data() + sent, static_cast<unsigned>(queued_ - sent), 0);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            ++sent; // this copy cannot go (its station is unreachable): the others still do
    }
    queued_ = 0;
}

} // namespace reflector
