#include "platform/key_edges.h"

#include "platform/clock.h"

#include <algorithm>

namespace cw {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

// Long enough that the quickest delivery among the user's keying is in it, short enough that a
// slow drift between the two clocks is followed.
constexpr std::int64_t kOffsetSpanNs = 10'000 * kNsPerMs;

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
    const bool restart = !learnt_ || eventMs + kStampJumpMs < lastEventMs_;
    lastEventMs_ = eventMs;
    if (restart || readNs - spanStartNs_ >= 2 * kOffsetSpanNs) {
        spanStartNs_ = readNs;
        offsetBefore_ = offsetInSpan_ = offset;
    } else if (readNs - spanStartNs_ >= kOffsetSpanNs) {
        spanStartNs_ = readNs;
        offsetBefore_ = offsetInSpan_;
        offsetInSpan_ = offset;
    } else {
        offsetInSpan_ = std::min(offsetInSpan_, offset);
    }
    learnt_ = true;
}

std::vector<KeyEdge> KeyEdgeLog::take() {
    std::vector<KeyEdge> edges;
    edges.reserve(noted_.size());
    const std::int64_t offset = std::min(offsetBefore_, offsetInSpan_);
    for (const Noted& n : noted_) {
        std::int64_t ns = n.readNs;
        if (n.eventMs != 0 && learnt_)
            ns = std::min(ns, static_cast<std::int64_t>(n.eventMs) * kNsPerMs + offset);
        ns = std::max(ns, lastPlacedNs_);
        lastPlacedNs_ = ns;
        edges.push_back({n.down, ns});
    }
    noted_.clear();
    return edges;
}

} // namespace cw
