// The queue of records on their way to the station when a message is played into it. Records go
// one at a time, REPLAY_GAP_MS apart by the clock's readings, so the station's receive ring keeps
// up; the window sends what is due from a timer on its event loop and serves the station's
// datagrams and the user between records. Plain C++; any thread.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace cw::mail {

inline constexpr unsigned REPLAY_GAP_MS = 5;

struct ReplayItem {
    TRadioDataHdr record;
    // Logged once this record has gone: the last record of a message's part carries its
    // "Sent n Packets to DALVO".
    std::string doneNote;
};

class ReplayPacer {
  public:
    void push(ReplayItem item) { queue_.push_back(std::move(item)); }
    bool empty() const { return queue_.empty(); }
    std::size_t pending() const { return queue_.size(); }
    void clear() { queue_.clear(); }

    // Milliseconds from the reading now until the next record is due; 0 when it is due.
    unsigned waitMs(std::uint32_t now) const;

    // The next record when it is due at the reading now; it then counts as sent at now.
    std::optional<ReplayItem> takeDue(std::uint32_t now);

  private:
    std::deque<ReplayItem> queue_;
    std::optional<std::uint32_t> lastSent_;
};

} // namespace cw::mail
