/*
 * Checks the conversions between day-count dates and the service's millisecond stamp texts.
 * DateTimeToMS1970 turns a date into a search start, and gives an empty text when the value is not
 * finite or its milliseconds do not fit in 64 bits. The readers give -1.0 for empty or bad text,
 * and each variant's offset is pinned by its own cases. Expected values are exact doubles, some
 * written in hexadecimal, so any change in rounding or offsets fails.
 */
#include "mailclient/servicetime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace cw;

namespace {

// The day count at which the millisecond stamps start, as the first search-start case shows.
constexpr double DAY_1970 = 25569.0;
constexpr double DAY_2001 = 36892.0;  // 2001-01-01 00:00

TEST(ServiceTime, DateToSearchStartIsNoonOfTheDayBefore) {
    // The start is noon of the day before the truncated day. DAY_1970 gives -43200000, half a day
    // before stamp zero; DAY_1970 - 1.5 truncates to one day less, giving -86400000 - 43200000.
    struct Case {
        const char* what;
        double tm;
        const char* expected;
    } cases[] = {
        {"1970-01-01", DAY_1970, "-43200000"},
        {"2001-01-01", DAY_2001, "978264000000"},
        {"2001-01-01 18:30 drops the time of day", DAY_2001 + 18.5 / 24, "978264000000"},
        {"1969-12-31 18:00 truncates toward zero", DAY_1970 - 0.25, "-43200000"},
        {"1969-12-30 12:00", DAY_1970 - 1.5, "-129600000"},
        {"1899-12-30", 0.0, "-2209204800000"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), ""},
        {"infinity", std::numeric_limits<double>::infinity(), ""},
        {"milliseconds beyond 64 bits", 1.1e14, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTimeToMS1970(c.tm), c.expected) << c.what;
}

// A leading '$' reads the rest as hexadecimal. 9007199254740993 is one more than 2^53, which a
// double cannot hold exactly, so the integer must be divided before any rounding.
TEST(ServiceTime, ServiceTextToDateTime) {
    struct Case {
        const char* what;
        double (*convert)(const std::string&);
        const char* text;
        double expected;
    } cases[] = {
        {"displayed time is 10 hours on", MS1970ToDateTime2, "978307200000", 0x1.2038d55555555p+15},
        {"service clock time", MS1970ToDateTime, "978307200000", DAY_2001},
        {"empty text", MS1970ToDateTime2, "", -1.0},
        {"bad text", MS1970ToDateTime2, "12abc", -1.0},
        {"empty text, service clock", MS1970ToDateTime, "", -1.0},
        {"two hours: offset only for positive days", MS1970ToDateTime2, "7200000", 0.0},
        {"one hour: negative days returned unchanged", MS1970ToDateTime2, "3600000", -1.0 / 24},
        {"zero is not moved to 1970", MS1970ToDateTime, "0", 0.0},
        {"leading blank accepted", SecondsToDateTime, " 86400000", 1.0},
        {"trailing blank makes it bad", SecondsToDateTime, "86400000 ", -1.0},
        {"two hours less", SecondsToDateTime2, "93600000", 1.0},
        {"hexadecimal", SecondsToDateTime, "$5265C00", 1.0},
        {"divided in extended precision", SecondsToDateTime, "12987161", 0x1.33d80458446cap-3},
        {"64-bit value kept whole", SecondsToDateTime, "9007199254740993", 0x1.8daea1d7f4cf8p+26},
        {"too large for 64 bits", SecondsToDateTime, "9223372036854775808", -1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.text), c.expected) << c.what << ": \"" << c.text << '"';
}

// The lowest 64-bit value less HOURS2 is computed in long double, so the result stays negative
// instead of wrapping.
TEST(ServiceTime, LowestValueLessTwoHoursDoesNotWrap) {
    const double r = SecondsToDateTime2("-9223372036854775808");
    EXPECT_DOUBLE_EQ(r, (-9223372036854775808.0L - HOURS2) / 86400000.0L);
    EXPECT_LT(r, 0.0);
}

TEST(ServiceTime, SearchStartShowsAsTenPmOfTheDayBefore) {
    const std::string start = DateTimeToMS1970(DAY_2001 + 0.75);
    EXPECT_NEAR(MS1970ToDateTime2(start), DAY_2001 - 2.0 / 24, 1e-9);
}

}  // namespace
