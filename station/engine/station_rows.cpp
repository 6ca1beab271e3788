#include "station/engine/station_rows.h"

#include <algorithm>
#include <cctype>

namespace cw {

namespace {

char Folded(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The list's order: letter case ignored first, then exact, so the order is total.
bool ListsBefore(const std::string& a, const std::string& b) {
    const bool folded = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                     [](char x, char y) { return Folded(x) < Folded(y); });
    if (folded)
        return true;
    const bool foldedAfter = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                          [](char x, char y) { return Folded(x) < Folded(y); });
    return !foldedAfter && a < b;
}

constexpr std::size_t SHORTEST_LISTED = 2;

} // namespace

int StationRows::Find(const std::string& callsign) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].callsign == callsign)
            return static_cast<int>(i);
    }
    return -1;
}

RowChange StationRows::Heard(const std::string& callsign, std::uint32_t now, const std::string& shownTime) {
    if (callsign.size() < SHORTEST_LISTED)
        return {};
    const int found = Find(callsign);
    if (found >= 0) {
        rows_[found].heardAt = now;
        rows_[found].shownTime = shownTime;
        return {found, false};
    }
    const auto at = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const StationRow& r) { return ListsBefore(callsign, r.callsign); });
    const auto inserted = rows_.insert(at, StationRow{callsign, shownTime, {}, now});
    return {static_cast<int>(inserted - rows_.begin()), true};
}

RowChange StationRows::AddCallsign(const std::string& callsign, std::uint32_t now, const std::string& shownTime) {
    return Heard(callsign, now, shownTime);
}

RowChange StationRows::AddActivity(const std::string& callsign, const std::string& activity, std::uint32_t now,
                                   const std::string& shownTime) {
    const RowChange change = Heard(callsign, now, shownTime);
    if (change.index >= 0)
        rows_[change.index].activity = activity;
    return change;
}

std::vector<int> StationRows::Age(std::uint32_t now) {
    std::vector<int> dropped;
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        // Unsigned difference: right across the clock's wrap.
        if (now - rows_[i].heardAt > ROW_LIFETIME_MS) {
            rows_.erase(rows_.begin() + i);
            dropped.push_back(i);
        }
    }
    return dropped;
}

} // namespace cw
