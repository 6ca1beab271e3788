// A received keying record's timing list as the playback sounds it: which entries are played,
// whether each is a mark or a space, and how long it lasts at the playback speed.
// Plain C++, no Qt. Window thread (the record is the ring's).
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <optional>

namespace cw {

// Every mark and space of a received list lasts at most this long before scaling: a record
// from outside must not hold the keying loop for minutes.
inline constexpr std::int32_t LONGEST_ENTRY_MS = 1000;

struct PlayedEntry {
    bool mark;       // a tone; otherwise a space
    std::int64_t ms; // its length at the playback speed
};

// Entry i of the record's list at speed percent (0 to 1000) of its own timing. The list runs from
// entry 0 to entry MorseIdx, never past entry TX_ARRAY_SZ, and ends before its first 0; beyond
// its end there is no entry. A value v lasts Round(min(|v|, LONGEST_ENTRY_MS) * speed / 100) ms,
// a mark when v is positive.
std::optional<PlayedEntry> PlayedEntryAt(const TCwData& record, int i, std::int64_t speed);

} // namespace cw
