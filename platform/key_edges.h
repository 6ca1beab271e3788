// A key's presses and releases, each with the moment it happened on the station's clock, so that
// a keying loop that reads them late (held up by a handler, a busy machine, a stopped process)
// still times marks and spaces as they were keyed. Window thread.
#pragma once

#include "platform/clock.h"
#include "platform/recent_minimum.h"

#include <cstdint>
#include <vector>

namespace cw {

// One change of a key: down or up, at ns on the scale of Clock::nowNs.
struct KeyEdge {
    bool down = false;
    std::int64_t ns = 0;
};

// The edges of one key as its input events report them.
//
// The window system stamps each input event with milliseconds of a clock of its own (on X11 the
// server's time), or with 0 when it did not. An event is read some time after it happened and
// never before, so the smallest difference between the moment of reading (the station's clock)
// and the stamp, over the events of the last ten to twenty seconds, is the offset between the
// two clocks plus the quickest delivery. An edge is placed at its stamp plus that offset, and
// placed only when the loop takes it: the freshest event of a batch read at once after a stall is
// the one that tells the offset best, and every edge of the batch keeps the spacing of its own
// stamp. An edge is never placed after the moment it was read nor before the edge taken before
// it; an unstamped event is placed where it was read. Stamps that run back by more than a second
// (the event clock wrapped or restarted) start the learning afresh.
class KeyEdgeLog {
  public:
    explicit KeyEdgeLog(Clock& clock) : clock_(clock) {}

    // Notes a change of the key, reported by an event stamped eventMs (0: no stamp), read now.
    void note(bool down, std::uint64_t eventMs);

    // The edges noted since the last call, oldest first, placed on the station's clock.
    std::vector<KeyEdge> take();

  private:
    struct Noted {
        bool down;
        std::uint64_t eventMs;
        std::int64_t readNs;
    };
    void learn(std::uint64_t eventMs, std::int64_t readNs);

    Clock& clock_;
    std::vector<Noted> noted_;
    std::int64_t lastPlacedNs_ = INT64_MIN;
    // The offset: the smallest reading-minus-stamp of this span and of the span before it.
    bool learnt_ = false;
    std::uint64_t lastEventMs_ = 0;
    // Long enough that the quickest delivery among the user's keying is in it, short enough that
    // a slow drift between the two clocks is followed.
    RecentMinimum offsets_{10'000 * kNsPerMs};
};

} // namespace cw
