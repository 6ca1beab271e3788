#include "servicetime.h"

#include "common/textint.h"

#include <cmath>
#include <optional>

namespace cw {

namespace {

constexpr std::int64_t MS_PER_DAY = 86400000;
constexpr std::int64_t HOURS12 = 43200000;
constexpr double DAY_1970 = 25569.0;  // the date-time value of 1970-01-01 00:00
constexpr double NOON = 0.5;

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
