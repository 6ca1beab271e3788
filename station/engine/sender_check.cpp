/*
 * Turns one peer, a list of addresses or a list of networks into a prefix list and one port;
 * Accepts needs the exact port and any prefix holding the address, so an empty list hears nobody.
 */
#include "station/engine/sender_check.h"

#include <algorithm>

namespace cw {

SenderCheck SenderCheck::Only(const NetEndpoint& peer) {
    return Addresses({peer.address}, peer.port);
}

SenderCheck SenderCheck::Networks(std::vector<NetPrefix> networks, std::uint16_t port) {
    SenderCheck check;
    check.networks_ = std::move(networks);
    check.port_ = port;
    return check;
}

SenderCheck SenderCheck::Addresses(const std::vector<NetAddress>& addresses, std::uint16_t port) {
    std::vector<NetPrefix> whole;
    for (const NetAddress& a : addresses)
        whole.push_back({a, a.IsIPv4() ? 32 : 128});
    return Networks(std::move(whole), port);
}

bool SenderCheck::Accepts(const NetEndpoint& sender) const {
    return sender.port == port_ && std::any_of(networks_.begin(), networks_.end(), [&](const NetPrefix& n) {
               return n.Contains(sender.address);
           });
}

} // namespace cw
