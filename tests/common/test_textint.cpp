// The integer reader shared by the stored settings and the service times.
#include "common/textint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

using namespace cw;

namespace {

// TextToInt64 allows leading spaces but not tabs, one optional sign, then decimal digits, or hex
// digits after "$" or a lower-case "0x". Nothing may follow the digits, and text with no digits,
// such as "$" or "0x", gives nullopt. The sign applies to the full magnitude, so
// "-$8000000000000000" reaches the minimum while "$8000000000000000" is above the maximum and
// fails. Values past 64 bits fail rather than wrap.
TEST(TextToInt, SixtyFourBitsReadLikeTheRunTime) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0},
        {"978307200000", 978307200000},
        {"   42", 42},
        {"+42", 42},
        {"-42", -42},
        {"-0", 0},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"-$10", -16},
        {" +0x10", 16},
        {"9223372036854775807", MAX},
        {"-9223372036854775808", MIN},
        {"$7FFFFFFFFFFFFFFF", MAX},
        {"-$8000000000000000", MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"$8000000000000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"0X10", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"\t5", std::nullopt},
        {"5 ", std::nullopt},
        {"12abc", std::nullopt},
        {"1e3", std::nullopt},
        {"12.0", std::nullopt},
        {"$1G", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt64(c.text), c.expected) << '"' << c.text << '"';
}

// TextToInt32 reads the same forms but rejects values outside the signed 32-bit range. "$FFFFFFFF"
// is 4294967295 and fails; it does not become -1.
TEST(TextToInt, ThirtyTwoBitsHoldTheirRange) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$7FFFFFFF", 2147483647},
        {" -0x10", -16},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"fast", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt32(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
