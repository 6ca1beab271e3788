// Which senders a link listens to. The reflector link hears only the reflector's resolved
// address and port; a link to the broadcast address hears the directly attached networks on the
// remote port; the mail-client link hears this computer's own addresses on the mail client's
// port. Everything else is dropped before it is read. Plain C++, no Qt. Any thread.
#pragma once

#include "station/engine/net_address.h"

#include <cstdint>
#include <vector>

namespace cw {

class SenderCheck {
  public:
    // Hears nobody (no link open).
    SenderCheck() = default;
    static SenderCheck Only(const NetEndpoint& peer);
    static SenderCheck Networks(std::vector<NetPrefix> networks, std::uint16_t port);
    static SenderCheck Addresses(const std::vector<NetAddress>& addresses, std::uint16_t port);

    bool Accepts(const NetEndpoint& sender) const;

  private:
    std::vector<NetPrefix> networks_;
    std::uint16_t port_ = 0;
};

} // namespace cw
