// The rows of the station list: one per call sign, with the time it was last heard and its
// last activity. Call signs are compared exactly (two that differ only in letter case are two
// stations); rows are kept in the list's order, letter case ignored, with exact order between
// call signs that differ only in case. Each row keeps the clock time it was last heard and is
// dropped once more than ROW_LIFETIME_MS have passed since then.
// Plain C++, no Qt. Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

inline constexpr std::uint32_t ROW_LIFETIME_MS = 86400;

struct StationRow {
    std::string callsign;
    std::string shownTime; // the time of day it was heard, as the list shows it
    std::string activity;
    std::uint32_t heardAt = 0; // the station's millisecond clock
};

// What a change did to the rows: the row's index, and whether it was inserted there (else it
// was updated in place).
struct RowChange {
    int index = -1; // -1: nothing changed
    bool inserted = false;
};

class StationRows {
  public:
    // Heard now: refreshes the row's time, or adds a row with an empty activity. Call signs of
    // fewer than 2 characters are never listed.
    RowChange AddCallsign(const std::string& callsign, std::uint32_t now, const std::string& shownTime);
    // The same, and the activity replaced.
    RowChange AddActivity(const std::string& callsign, const std::string& activity, std::uint32_t now,
                          const std::string& shownTime);
    // Drops every row heard more than ROW_LIFETIME_MS before now; returns the dropped indexes,
    // highest first (each index as it was before any drop).
    std::vector<int> Age(std::uint32_t now);
    void Clear() { rows_.clear(); }

    // The row of exactly this call sign, or -1.
    int Find(const std::string& callsign) const;
    const std::vector<StationRow>& Rows() const { return rows_; }

  private:
    RowChange Heard(const std::string& callsign, std::uint32_t now, const std::string& shownTime);
    std::vector<StationRow> rows_;
};

} // namespace cw
