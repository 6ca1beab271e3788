// Conversions between the mail service's time (milliseconds since 1970-01-01 00:00 on the
// service's clock, carried as decimal text) and date-time values (days since 1899-12-30 00:00,
// the fraction being the time of day). The displayed time is the service time moved by a fixed
// 10 hours, whatever the computer's time zone. None of them raises: a bad or empty text gives a
// marker value. Plain C++; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace cw {

// Two hours in milliseconds.
inline constexpr std::int64_t HOURS2 = 7200000;

// The service time of 12:00 of the day before the date of tm, on the service's clock, as decimal
// text (the time of day in tm is dropped; days before 1970 truncate toward zero). Empty when tm
// is not a number or so far out that the milliseconds do not fit in 64 bits.
std::string DateTimeToMS1970(double tm);

// Days since 1970 of a service time text; -1.0 for an empty or bad text.
double SecondsToDateTime(const std::string& tm);

// As SecondsToDateTime, of the service time less two hours.
double SecondsToDateTime2(const std::string& tm);

// The date-time value of a service time on the service's clock: 1970-01-01 plus the days when
// they are above 0; otherwise the days themselves (-1.0 for an empty or bad text).
double MS1970ToDateTime(const std::string& tm);

// The date-time value shown for a service time: the time less two hours plus 12:00 of
// 1970-01-01, when that day count is above 0; otherwise the day count itself.
double MS1970ToDateTime2(const std::string& tm);

}  // namespace cw
