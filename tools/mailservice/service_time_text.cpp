/*
 * Parses a signed decimal count; empty text, blanks, a '+', trailing characters or overflow give
 * nothing.
 */
#include "tools/mailservice/service_time_text.h"

#include <charconv>

std::optional<std::int64_t> parseServiceTimeText(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
