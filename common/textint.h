// The integer reader of the programs' text conversions (stored settings, service times):
// leading blanks skipped, then an optional "+" or "-", then decimal digits, or hexadecimal
// digits after "$" or "0x"; nothing may follow, and the value must lie within the signed range
// of the result. Anything else gives no value. Plain C++; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cw {

std::optional<std::int64_t> TextToInt64(std::string_view text);
std::optional<std::int32_t> TextToInt32(std::string_view text);

}  // namespace cw
