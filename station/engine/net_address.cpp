/*
 * Builds IPv4-mapped addresses and tests them against network prefixes bit by bit; an address
 * matches only a prefix of its own family.
 */
#include "station/engine/net_address.h"

#include <algorithm>

namespace cw {

namespace {
constexpr int MAPPED_PREFIX_BITS = 96; // ::ffff: before the four IPv4 bytes
}

NetAddress NetAddress::FromIPv4(std::uint32_t ip) {
    NetAddress a;
    a.bytes[10] = 0xFF;
    a.bytes[11] = 0xFF;
    a.bytes[12] = static_cast<std::uint8_t>(ip >> 24);
    a.bytes[13] = static_cast<std::uint8_t>(ip >> 16);
    a.bytes[14] = static_cast<std::uint8_t>(ip >> 8);
    a.bytes[15] = static_cast<std::uint8_t>(ip);
    return a;
}

bool NetAddress::IsIPv4() const {
    return std::all_of(bytes.begin(), bytes.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
           bytes[10] == 0xFF && bytes[11] == 0xFF;
}

bool NetPrefix::Contains(const NetAddress& a) const {
    if (address.IsIPv4() != a.IsIPv4())
        return false;
    // An IPv4 /24 compares 120 bits, the 96 bits of the mapped prefix first; a length of 0 matches
    // any address of the family.
    const int bits = std::clamp(prefixLength + (address.IsIPv4() ? MAPPED_PREFIX_BITS : 0), 0, 128);
    for (int i = 0; i < bits; ++i) {
        const int mask = 0x80 >> (i % 8);
        if ((address.bytes[i / 8] & mask) != (a.bytes[i / 8] & mask))
            return false;
    }
    return true;
}

} // namespace cw
