// The reflector's UDP socket: reads the waiting datagrams in batches (recvmmsg), asks the rules
// where each goes, and sends the copies in batches (sendmmsg). One system call moves a whole batch,
// which is what lets one core relay a busy channel: a record for a channel of 100 stations becomes
// 99 datagrams. Each copy leaves from the address its station sent to (IP_PKTINFO and
// IPV6_PKTINFO), so a reflector bound to all addresses answers a station that reached it on
// 127.0.0.2 from 127.0.0.2, as the station's sender check requires. Linux only; the caller
// watches Descriptor() for readiness and calls Drain().
#pragma once

#include "tools/reflector/reflector_core.h"

#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

namespace reflector {

class RelaySocket {
  public:
    // Datagrams taken by one recvmmsg, and copies handed to one sendmmsg.
    static constexpr std::size_t RECEIVE_BATCH = 64;
    static constexpr std::size_t SEND_BATCH = 1024;
    // Batches read by one Drain before it returns to the caller's event loop, so a flood
    // cannot hold off the time-outs and the stop signal.
    static constexpr std::size_t BATCHES_PER_DRAIN = 16;

    explicit RelaySocket(ReflectorCore& core);
    ~RelaySocket();
    RelaySocket(const RelaySocket&) = delete;
    RelaySocket& operator=(const RelaySocket&) = delete;

    // Binds to a numeric IPv4 or IPv6 address (an IPv6 address takes IPv6 only) and port (0: a
    // free one). Returns an empty string, or why it failed.
    std::string Open(const std::string& address, std::uint16_t port);
    int Descriptor() const { return fd_; }
    std::uint16_t LocalPort() const;

    // Reads what is waiting (up to BATCHES_PER_DRAIN batches) and relays it; now is the time
    // for the rules' time-outs (ms of a monotonic clock).
    void Drain(std::uint64_t now);

  private:
    // Larger than any datagram relayed, so a longer one (cut to this size) never passes for a
    // record.
    static constexpr std::size_t SLOT_SIZE = 512;

    // Room for one control message of either family's packet information.
    struct alignas(cmsghdr) ControlSlot {
        std::uint8_t bytes[CMSG_SPACE(sizeof(in6_pktinfo))];
    };

    std::size_t ReceiveBatch();
    // The local address datagram i of the last batch was sent to.
    LocalAddress ReachedAddress(std::size_t i);
    void Queue(const Peer& to, const LocalAddress& from, const std::uint8_t* data, std::size_t length);
    void Flush();

    ReflectorCore& core_;
    int fd_ = -1;
    int family_ = AF_INET;

    std::vector<std::uint8_t> slots_;
    std::vector<sockaddr_in6> senders_;
    std::vector<ControlSlot> inControls_;
    std::vector<iovec> inVectors_;
    std::vector<mmsghdr> inMessages_;

    std::size_t queued_ = 0;
    std::vector<sockaddr_in6> receivers_;
    std::vector<ControlSlot> outControls_;
    std::vector<iovec> outVectors_;
    std::vector<mmsghdr> outMessages_;
};

} // namespace reflector
