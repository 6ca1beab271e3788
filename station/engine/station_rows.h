// The rows of the station list: one per call sign, with the time it was last heard and its
// last activity. Call signs are compared exactly (two that differ only in letter case are two
// stations); rows are kept in the list's order, letter case ignored, with exact order between
// call signs that differ only in case. Each row keeps the clock time it was last heard and is
// dropped once more than ROW_LIFETIME_MS have passed since then. The list holds at most
// MAX_STATION_ROWS rows: a new station beyond that takes the place of the one heard longest ago,
// so a flood of call signs costs bounded memory and time.
// Plain C++, no Qt. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

inline constexpr std::uint32_t ROW_LIFETIME_MS = 86400;
// The reflector's limit of stations on a channel.
inline constexpr std::size_t MAX_STATION_ROWS = 10000;

struct StationRow {
    std::string callsign;
    std::string shownTime; // the time of day it was heard, as the list shows it
    std::string activity;
    std::uint32_t heardAt = 0; // the station's millisecond clock
};

// What a change did to the rows: first the row dropped to make room (its index before the
// change), then the changed row's index, and whether it was inserted there (else it was updated
// in place).
struct RowChange {
    int dropped = -1; // -1: none
    int index = -1;   // -1: nothing changed
    bool inserted = false;
};

class StationRows {
  public:
    explicit StationRows(std::size_t capacity = MAX_STATION_ROWS);

    // Heard now: refreshes the row's time, or adds a row with an empty activity. Call signs of
    // fewer than 2 characters are never listed.
    RowChange AddCallsign(const std::string& callsign, std::uint32_t now, const std::string& shownTime);
    // The same, and the activity replaced.
    RowChange AddActivity(const std::string& callsign, const std::string& activity, std::uint32_t now,
                          const std::string& shownTime);
    // Drops every row heard more than ROW_LIFETIME_MS before now; returns the dropped indexes,
    // highest first (each index as it was before any drop).
    std::vector<int> Age(std::uint32_t now);
    void Clear();

    // The row of exactly this call sign, or -1.
    int Find(const std::string& callsign) const;
    int Size() const { return static_cast<int>(order_.size()); }
    const StationRow& Row(int index) const { return slots_[order_[index]].row; }

  private:
    static constexpr std::uint32_t NONE = UINT32_MAX;
    // A row's storage, linked into the order in which the rows were last heard.
    struct Slot {
        StationRow row;
        std::uint32_t older = NONE;
        std::uint32_t newer = NONE;
    };

    RowChange Heard(const std::string& callsign, std::uint32_t now, const std::string& shownTime);
    // The first place in the list's order at which callsign would stand.
    std::vector<std::uint32_t>::const_iterator Place(const std::string& callsign) const;
    void Unlink(std::uint32_t slot);
    void LinkNewest(std::uint32_t slot);
    void Release(std::uint32_t slot);

    std::size_t capacity_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> order_; // slots in the list's order
    std::uint32_t oldest_ = NONE;
    std::uint32_t newest_ = NONE;
};

} // namespace cw
