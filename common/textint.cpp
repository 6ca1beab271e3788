/*
 * Turns text into a signed integer. TextToInt64 reads the text in one pass and builds an unsigned
 * magnitude, checking every digit for overflow. digitValue gives each character's value in the
 * base chosen. TextToInt32 reuses TextToInt64 and rejects anything outside 32 bits.
 */
#include "textint.h"

#include <limits>

namespace cw {

namespace {

// Returns -1 for a non-digit or for a digit not below base: 'a' counts 10, so it is rejected in
// base 10.
int digitValue(char c, int base) {
    int v;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        v = c - 'A' + 10;
    } else {
        return -1;
    }
    return v < base ? v : -1;
}

}  // namespace

std::optional<std::int64_t> TextToInt64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        i += 1;
    } else if (text.substr(i, 2) == "0x") {
        base = 16;
        i += 2;
    }
    // No digits after the sign or prefix, as in "", "-" or "$", gives no value.
    if (i == text.size()) return std::nullopt;

    // The magnitude may reach 2^63 for a negative value.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) return std::nullopt;
        // Rejects the digit when magnitude * base + d would pass limit. With limit
        // 9223372036854775807, magnitude 922337203685477580 and d = 8, the bound (limit - 8) / 10
        // is 922337203685477579, so the digit is refused; d = 7 is accepted.
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // Negating in unsigned arithmetic keeps 2^63 representable on the way to INT64_MIN.
    return static_cast<std::int64_t>(~magnitude + 1);
}

std::optional<std::int32_t> TextToInt32(std::string_view text) {
    const std::optional<std::int64_t> v = TextToInt64(text);
    // "2147483648" reads as 2^31 in 64 bits, which is above the 32-bit maximum, so there is no
    // value; "-2147483648" fits.
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

}  // namespace cw
