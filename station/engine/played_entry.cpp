/*
 * Turns one timing-list entry into a played mark or space, clamped and then scaled by speed.
 */
#include "station/engine/played_entry.h"

#include "common/rounding.h"

#include <algorithm>
#include <cstdlib>

namespace cw {

std::optional<PlayedEntry> PlayedEntryAt(const TCwData& record, int i, std::int64_t speed) {
    if (i < 0 || i > record.MorseIdx || i > TX_ARRAY_SZ ||
        std::find(record.Morse.begin(), record.Morse.begin() + i + 1, 0) != record.Morse.begin() + i + 1)
        return std::nullopt;
    // Example: -1500 at speed 50 clamps to -1000 and gives a 500 ms space.
    const std::int64_t v = std::clamp(record.Morse[i], -LONGEST_ENTRY_MS, LONGEST_ENTRY_MS);
    return PlayedEntry{
        v > 0, static_cast<std::int64_t>(Round(static_cast<long double>(std::llabs(v) * speed) / 100))};
}

} // namespace cw
