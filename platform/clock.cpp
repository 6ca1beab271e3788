/*
 * Turns std::chrono::steady_clock into the wrapping 32-bit millisecond readings that Clock
 * promises, and measures sleeps to a target reading with ClockElapsed, so waits stay correct
 * across the counter's wraps.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace cw {

void Clock::sleepUntil(std::uint32_t reading) {
    // The difference is signed, so a reading already passed (or reached) gives zero or less and
    // the call returns without sleeping.
    const std::int32_t ahead = ClockElapsed(now(), reading);
    if (ahead > 0)
        sleep(static_cast<unsigned>(ahead));
}

std::uint32_t SteadyClock::now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count()); // keeps the low 32 bits: the counter wraps
}

std::int64_t SteadyClock::nowNs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void SteadyClock::sleep(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SteadyClock::sleepUntil(std::uint32_t reading) {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(since);
    const std::int32_t ahead = ClockElapsed(static_cast<std::uint32_t>(elapsed.count()), reading);
    if (ahead > 0) {
        // elapsed has been truncated to whole milliseconds, so the wake time is the start of the
        // target millisecond, not the moment now plus the difference.
        const std::chrono::steady_clock::time_point wake(elapsed + std::chrono::milliseconds(ahead));
        std::this_thread::sleep_until(wake);
    }
}

} // namespace cw
