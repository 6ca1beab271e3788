// What a datagram of the station carries, read only when its length is exactly that of the
// record its code names: 4 bytes for MSG_LOGOFF, 496 for a keying record, 760 for MSG_OV_DATA,
// 504 for every text code. Any other length, or an unknown code, reads as nothing.
// Plain C++; any thread.
#pragma once

#include "common/cwconst.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cw::mail {

struct StationDatagram {
    std::uint16_t code = 0;
    std::string text;        // text codes; the Text field of MSG_OV_DATA
    std::string morse;       // Morse field of MSG_OV_DATA
    TCwData record{};        // MSG_BROADCAST
};

std::optional<StationDatagram> readStationDatagram(const void* data, std::size_t len);

} // namespace cw::mail
