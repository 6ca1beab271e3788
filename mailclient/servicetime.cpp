#include "servicetime.h"

#include <cmath>
#include <limits>

namespace cw {

namespace {

constexpr std::int64_t MS_PER_DAY = 86400000;
constexpr std::int64_t HOURS12 = 43200000;
constexpr double DAY_1970 = 25569.0;  // the date-time value of 1970-01-01 00:00
constexpr double NOON = 0.5;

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

// Days since 1970 of a service time moved back by offset ms; -1.0 for an empty or bad text.
double daysSince1970(const std::string& tm, std::int64_t offset) {
    const std::optional<std::int64_t> v = TextToInt64(tm);
    if (!v) return -1.0;
    // The 64-bit significand of long double holds the difference exactly, even where it would
    // leave the 64-bit integer range.
    const long double ms = static_cast<long double>(*v) - static_cast<long double>(offset);
    return static_cast<double>(ms / static_cast<long double>(MS_PER_DAY));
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
    if (i == text.size()) return std::nullopt;

    // The magnitude may reach 2^63 for a negative value.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) return std::nullopt;
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // Negating in unsigned arithmetic keeps 2^63 representable on the way to INT64_MIN.
    return static_cast<std::int64_t>(~magnitude + 1);
}

std::string DateTimeToMS1970(double tm) {
    const double d = tm - DAY_1970;
    const double whole = std::trunc(d);
    // Guards the conversion below; the multiplication is checked on its own.
    if (!(std::fabs(whole) < 0x1p62)) return {};
    const auto days = static_cast<std::int64_t>(whole);
    std::int64_t ms;
    if (__builtin_mul_overflow(days, MS_PER_DAY, &ms) || __builtin_sub_overflow(ms, HOURS12, &ms)) return {};
    return std::to_string(ms);
}

double SecondsToDateTime(const std::string& tm) { return daysSince1970(tm, 0); }

double SecondsToDateTime2(const std::string& tm) { return daysSince1970(tm, HOURS2); }

double MS1970ToDateTime(const std::string& tm) {
    const double r = SecondsToDateTime(tm);
    return r > 0 ? DAY_1970 + r : r;
}

double MS1970ToDateTime2(const std::string& tm) {
    const double r = SecondsToDateTime2(tm);
    constexpr double displayOrigin = NOON + DAY_1970;
    return r > 0 ? displayOrigin + r : r;
}

}  // namespace cw
