// A wave-output device for tests: records every write, plays nothing, and finishes buffers and
// delivers notices only when the test says so. Window thread (the test's thread).
//
// It also works out where each write would be heard on a device that places its output by the
// clock, with that device's limits: a tone starts no earlier than earliestPlacementNs() nor before
// the sound written before it has ended; a loop break ends a loop at its moment (the real device
// finishes the pass it is in); a reset keeps what sounds up to its moment, but no
// further than kMostEndAheadNs past earliestPlacementNs(), and drops the rest; a buffer still
// queued cannot be written again (WAVERR_STILLPLAYING), so a caller that resets to reuse it cuts
// every tone still to come there.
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
        // Where it would be heard, on the placement scale: from heardFromNs until heardUntilNs
        // (empty while nothing has ended it). Equal ends: it is not heard at all.
        std::int64_t heardFromNs = INT64_MIN;
        std::optional<std::int64_t> heardUntilNs;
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
    // The last write of each queued buffer.
    std::vector<Write*> queuedWrites();
    // Ends the sound of every queued buffer (only its loop, with loopsOnly) at ns at the latest.
    void endQueuedSound(std::int64_t ns, bool loopsOnly);
    int breakLoopTo(std::int64_t ns);
    int resetTo(std::int64_t ns);
    std::int64_t earliest() { return earliestPlacementNs(); }

    bool open_ = false;
    std::int64_t soundEndsNs_ = INT64_MIN; // where the last sound ended so far stops
    WaveOutNotices notices_;
    std::deque<std::function<void()>> pending_;
};

} // namespace cw
