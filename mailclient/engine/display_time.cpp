/*
 * Turns date-time values into calendar fields and the dd/mm/yyyy and hh:mm texts. civilTime splits
 * a value into whole days counted from 1899-12-30 and the time of day from the fraction's absolute
 * value. dateTimeValue goes the other way for a date.
 */
#include "mailclient/engine/display_time.h"

#include "mailclient/servicetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace cw::mail {

namespace {

// Day 0 of the date-time values.
constexpr std::chrono::sys_days epoch1899 = std::chrono::year{1899} / 12 / 30;

} // namespace

CivilTime civilTime(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 2.0e6)  // beyond year 7000: not a time
        return {};
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    // The time of day to the millisecond, then whole minutes: 23:59:40 still shows 23:59 of its
    // own day, never the next minute or the next day.
    long long ms = std::llround(fraction * 86400000.0);
    long long days = static_cast<long long>(whole);
    // A fraction that rounds to a full day moves to 00:00 of the next day. For example,
    // 0.9999999999 rounds to 86400000 ms and becomes day + 1 at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += 1;
    }
    const long long minutes = ms / 60000;
    // Example: 1.5 gives day 1 and 43200000 ms, which is 1899-12-31 12:00. Likewise -1.25 gives
    // day -1 at 06:00, which is 1899-12-29.
    const std::chrono::year_month_day ymd{epoch1899 + std::chrono::days{days}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(minutes / 60),
            static_cast<int>(minutes % 60)};
}

std::string formatDate(const CivilTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
    return buf;
}

std::string formatClock(const CivilTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
    return buf;
}

std::string formatClockDate(const CivilTime& t) { return formatClock(t) + " " + formatDate(t); }

std::string lastMessageText(const std::string& serviceTime) {
    return "Last Msg: " + formatClockDate(civilTime(MS1970ToDateTime2(serviceTime)));
}

double dateTimeValue(int year, int month, int day) {
    const std::chrono::sys_days d = std::chrono::year{year} / month / day;
    // Whole days between the date and the epoch; for example, 1900-01-01 gives 2.
    return static_cast<double>((d - epoch1899).count());
}

} // namespace cw::mail
