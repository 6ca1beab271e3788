// The millisecond clock and the sleep of the keying loop, behind one interface so that tests can
// step time instead of waiting. Window thread (SteadyClock::now and nowNs may be called from any
// thread).
#pragma once

#include <cstdint>

namespace cw {

class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds of a monotonic clock as a 32-bit counter that wraps after about 49.7 days.
    // Only differences between two readings mean anything.
    virtual std::uint32_t now() = 0;

    // Nanoseconds of the same monotonic clock, for timing finer than a millisecond (the wave
    // device places its writes against its audio callbacks by it). Only differences mean anything.
    virtual std::int64_t nowNs() = 0;

    // Suspends the calling thread for ms milliseconds (the keying loop's pause between passes).
    virtual void sleep(unsigned ms) = 0;

    // Suspends the calling thread until now() reads `reading`; returns at once when that reading is
    // not ahead of the clock. Waits that end on a reading use it, so they do not overshoot by the
    // part of a millisecond that had passed when they began. This version sleeps the difference.
    virtual void sleepUntil(std::uint32_t reading);
};

inline constexpr std::int64_t kNsPerMs = 1'000'000;

// The millisecond reading of a moment on the nanosecond scale, as now() reads that moment.
inline std::uint32_t ClockReadingAt(std::int64_t ns) {
    return static_cast<std::uint32_t>(ns / kNsPerMs); // keeps the low 32 bits, as now() does
}

// Milliseconds from one reading to another, right across the counter's wraps (at 2^31 read as a
// signed value, at 2^32 as an unsigned one); negative when `to` is the earlier. Valid for
// readings less than 2^31 ms (about 24.8 days) apart.
inline std::int32_t ClockElapsed(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::int32_t>(to - from);
}

// The real clock: std::chrono::steady_clock, which is unaffected by changes of the wall time.
class SteadyClock final : public Clock {
  public:
    std::uint32_t now() override;
    std::int64_t nowNs() override;
    void sleep(unsigned ms) override;
    void sleepUntil(std::uint32_t reading) override; // wakes at the millisecond's very start
};

} // namespace cw
