// Network addresses as the link's sender check compares them: 16 bytes, IPv4 held in its
// IPv4-mapped IPv6 form (::ffff:a.b.c.d), so an IPv4 sender and the same sender seen through a
// dual-stack socket compare equal. Plain C++, no Qt. Any thread.
#pragma once

#include <array>
#include <cstdint>

namespace cw {

struct NetAddress {
    std::array<std::uint8_t, 16> bytes{};

    // a.b.c.d given as the 32-bit number a << 24 | b << 16 | c << 8 | d.
    static NetAddress FromIPv4(std::uint32_t ip);
    static NetAddress FromIPv6(const std::array<std::uint8_t, 16>& ip) { return NetAddress{ip}; }
    bool IsIPv4() const;
    bool operator==(const NetAddress&) const = default;
};

struct NetEndpoint {
    NetAddress address;
    std::uint16_t port = 0;
    bool operator==(const NetEndpoint&) const = default;
};

// A network: an address and the number of leading bits that name the network, counted in the
// address's own family (24 for an IPv4 /24, 64 for an IPv6 /64).
struct NetPrefix {
    NetAddress address;
    int prefixLength = 0;
    bool Contains(const NetAddress& a) const;
};

} // namespace cw
