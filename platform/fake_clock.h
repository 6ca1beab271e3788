// A clock for tests: time moves only when the test moves it, and sleep() records the pause and
// advances the time by it instead of waiting. Single-threaded (the test's thread).
#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace cw {

class FakeClock final : public Clock {
  public:
    explicit FakeClock(std::uint32_t start = 0) : time_(start) {}

    std::uint32_t now() override { return time_; }
    std::int64_t nowNs() override { return static_cast<std::int64_t>(time_) * kNsPerMs; }

    // Records ms, advances the time by ms when advanceOnSleep is set (the default), then runs
    // onSleep, where a test can change the key state or stop a loop between two passes.
    void sleep(unsigned ms) override {
        sleeps_.push_back(ms);
        if (advanceOnSleep)
            time_ += ms;
        if (onSleep)
            onSleep(ms);
    }

    void set(std::uint32_t t) { time_ = t; }
    void advance(std::uint32_t ms) { time_ += ms; }

    const std::vector<unsigned>& sleeps() const { return sleeps_; }
    void clearSleeps() { sleeps_.clear(); }

    bool advanceOnSleep = true;
    std::function<void(unsigned ms)> onSleep;

  private:
    std::uint32_t time_;
    std::vector<unsigned> sleeps_;
};

} // namespace cw
