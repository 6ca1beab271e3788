// A wave-output device for tests: records every write, plays nothing, and finishes buffers and
// delivers notices only when the test says so. Window thread (the test's thread).
#pragma once

#include "platform/wave_out.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cw {

class FakeWaveOutDevice final : public WaveOutDevice {
  public:
    struct Write {
        WaveHeader* header;
        std::vector<std::int16_t> samples; // copy of dwBufferLength / 2 samples at the write
        std::uint32_t bufferLength;        // bytes
        std::uint32_t loops;
        std::uint32_t flags;              // dwFlags as the caller handed them in
        bool loopEnded = false;           // a breakLoop came while it was queued
        std::optional<std::int64_t> atNs; // where writeAt placed it; empty for a plain write
    };

    // open(): queues the opened notice and returns openResult (nothing else when non-zero).
    int open(WaveOutNotices notices) override;
    // write(): returns writeResult when non-zero (nothing recorded); otherwise checks the header as
    // the real device does, records it and queues it.
    int write(WaveHeader* header) override;
    // Counts; ends the loop of every queued buffer (its write's loopEnded); with
    // finishOnBreakLoop they finish at once.
    int breakLoop() override;
    int reset() override; // counts; finishes every queued buffer
    // As write(), breakLoop() and reset(), noting where each was placed.
    int writeAt(WaveHeader* header, std::int64_t ns) override;
    int breakLoopAt(std::int64_t ns) override;
    int resetAt(std::int64_t ns) override;
    std::int64_t earliestPlacementNs() override {
        return earliestPlacement ? earliestPlacement() : INT64_MIN;
    }
    int close() override; // returns closeResult; when 0 resets, closes, queues closed notice
    bool isOpen() const override { return open_; }
    std::string openFailure() const override { return openFailureText; }

    // Finishes the oldest queued buffer (WHDR_DONE, WHDR_INQUEUE cleared, done notice queued).
    // Returns false when none is queued.
    bool finishNext();
    void finishAll();

    // Runs the queued notices in order (as the window thread's event loop would); returns how many.
    int deliverNotices();

    int openResult = 0;
    std::string openFailureText; // what openFailure() tells
    int writeResult = 0;
    int closeResult = 0;
    bool finishOnBreakLoop = false;
    // What earliestPlacementNs() tells; empty: any moment (the fake sounds nothing).
    std::function<std::int64_t()> earliestPlacement;

    std::vector<Write> writes;
    std::deque<WaveHeader*> queued; // written and not finished, oldest first
    int breakLoopCalls = 0;
    int resetCalls = 0;
    std::vector<std::int64_t> breakLoopsAt; // the placements of breakLoopAt, in call order
    std::vector<std::int64_t> resetsAt;     // the placements of resetAt, in call order
    int closeCalls = 0;

  private:
    int record(WaveHeader* header, std::optional<std::int64_t> atNs);

    bool open_ = false;
    WaveOutNotices notices_;
    std::deque<std::function<void()>> pending_;
};

} // namespace cw
