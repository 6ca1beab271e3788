/*
 * Places key edges on the station's clock. note() records each edge with its reading time and
 * feeds each stamped event's reading-minus-stamp into a running minimum. take() later turns each
 * stamp into a moment with that minimum, then clamps it between its reading time and the edge
 * placed before it.
 */
#include "platform/key_edges.h"

#include "platform/clock.h"

#include <algorithm>

namespace cw {

namespace {

// Stamps of one source come in order; running back further than this, they start a new clock.
constexpr std::uint64_t kStampJumpMs = 1000;

} // namespace

void KeyEdgeLog::note(bool down, std::uint64_t eventMs) {
    const std::int64_t readNs = clock_.nowNs();
    if (eventMs != 0)
        learn(eventMs, readNs);
    noted_.push_back({down, eventMs, readNs});
}

void KeyEdgeLog::learn(std::uint64_t eventMs, std::int64_t readNs) {
    const std::int64_t offset = readNs - static_cast<std::int64_t>(eventMs) * kNsPerMs;
    // Learning restarts on the first stamp or when stamps run back by more than 1000 ms: after
    // 5000, a stamp of 3000 gives 3000 + 1000 < 5000.
    const bool restart = !learnt_ || eventMs + kStampJumpMs < lastEventMs_;
    lastEventMs_ = eventMs;
    if (restart || readNs - offsets_.spanStartNs() >= 2 * offsets_.spanNs())
        offsets_.restart(readNs, offset);
    else
        offsets_.add(readNs, offset);
    learnt_ = true;
}

std::vector<KeyEdge> KeyEdgeLog::take() {
    std::vector<KeyEdge> edges;
    edges.reserve(noted_.size());
    const std::int64_t offset = offsets_.value();
    for (const Noted& n : noted_) {
        std::int64_t ns = n.readNs;
        if (n.eventMs != 0 && learnt_)
            ns = std::min(ns, static_cast<std::int64_t>(n.eventMs) * kNsPerMs + offset);
        // Keeps order across calls: an edge is never placed before the one taken before it.
        ns = std::max(ns, lastPlacedNs_);
        lastPlacedNs_ = ns;
        edges.push_back({n.down, ns});
    }
    noted_.clear();
    return edges;
}

} // namespace cw
