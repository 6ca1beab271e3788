// The real millisecond clock: it counts in milliseconds, sleep() waits at least as asked and
// sleepUntil() until the clock reads the given millisecond.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace cw {
namespace {

TEST(SteadyClock, CountsMillisecondsAcrossASleep) {
    SteadyClock clock;
    const auto wallBefore = std::chrono::steady_clock::now();
    const std::uint32_t before = clock.now();
    clock.sleep(20);
    const std::uint32_t elapsed = clock.now() - before; // unsigned difference survives a wrap
    const auto wallElapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallBefore)
            .count();
    EXPECT_GE(elapsed, 19u); // both readings are truncated to whole milliseconds
    EXPECT_LE(elapsed, static_cast<std::uint32_t>(wallElapsed) + 1);
}

TEST(SteadyClock, SleepUntilReturnsOnceTheClockReadsTheGivenMillisecond) {
    SteadyClock clock;
    const std::uint32_t target = clock.now() + 15;
    clock.sleepUntil(target);
    EXPECT_GE(ClockElapsed(target, clock.now()), 0);
    const std::int64_t fine = clock.nowNs() / 1'000'000;
    EXPECT_GE(ClockElapsed(target, static_cast<std::uint32_t>(fine)), 0) << "both readings come from one clock";
}

} // namespace
} // namespace cw
