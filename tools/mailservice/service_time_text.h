// Service times as the mail service reads them from a request: a signed decimal count of
// milliseconds since 1970 that fits in 64 bits, with nothing around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<std::int64_t> parseServiceTimeText(std::string_view text);
