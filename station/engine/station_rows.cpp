/*
 * Keeps each row in a reusable slot that is reached two ways: order_ lists slot numbers sorted by
 * ListsBefore for binary search, and a doubly linked chain through the slots runs from oldest_ to
 * newest_ heard. Heard refreshes a found row and relinks it as newest. When the list is full, it
 * first evicts the oldest row and then inserts the new slot at its sorted place. Freed slots are
 * reused from freeSlots_.
 */
#include "station/engine/station_rows.h"

#include <algorithm>
#include <cctype>

namespace cw {

namespace {

char Folded(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The list's order: letter case ignored first, then exact, so the order is total and two call
// signs stand at the same place only when they are equal.
bool ListsBefore(const std::string& a, const std::string& b) {
    const auto foldedLess = [](char x, char y) { return Folded(x) < Folded(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), foldedLess))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), foldedLess))
        return false;
    // Reached only when the strings are equal ignoring case, e.g. "ab" and "AB": exact comparison
    // puts "AB" first.
    return a < b;
}

constexpr std::size_t SHORTEST_LISTED = 2;

} // namespace

// A capacity of 0 becomes 1, so a full list always has an oldest row to evict.
StationRows::StationRows(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}

std::vector<std::uint32_t>::const_iterator StationRows::Place(const std::string& callsign) const {
    // The order is total, so lower_bound returns the place where an exact match stands, if there
    // is one.
    return std::lower_bound(order_.begin(), order_.end(), callsign, [this](std::uint32_t slot, const std::string& c) {
        return ListsBefore(slots_[slot].row.callsign, c);
    });
}

int StationRows::Find(const std::string& callsign) const {
    const auto at = Place(callsign);
    if (at == order_.end() || slots_[*at].row.callsign != callsign)
        return -1;
    return static_cast<int>(at - order_.begin());
}

void StationRows::Unlink(std::uint32_t slot) {
    Slot& s = slots_[slot];
    (s.older == NONE ? oldest_ : slots_[s.older].newer) = s.newer;
    (s.newer == NONE ? newest_ : slots_[s.newer].older) = s.older;
    s.older = s.newer = NONE;
}

void StationRows::LinkNewest(std::uint32_t slot) {
    slots_[slot].older = newest_;
    (newest_ == NONE ? oldest_ : slots_[newest_].newer) = slot;
    newest_ = slot;
}

void StationRows::Release(std::uint32_t slot) {
    Unlink(slot);
    slots_[slot].row = StationRow{};
    freeSlots_.push_back(slot);
}

RowChange StationRows::Heard(const std::string& callsign, std::uint32_t now, const std::string& shownTime) {
    // The change keeps all its defaults, so index -1 tells the caller nothing changed.
    if (callsign.size() < SHORTEST_LISTED)
        return {};
    RowChange change;
    const int found = Find(callsign);
    if (found >= 0) {
        const std::uint32_t slot = order_[found];
        slots_[slot].row.heardAt = now;
        slots_[slot].row.shownTime = shownTime;
        Unlink(slot);
        LinkNewest(slot);
        change.index = found;
        return change;
    }
    // The oldest row is found in order_ by its call sign and erased first, so dropped counts
    // positions before the change and index counts them after it.
    if (order_.size() >= capacity_) {
        const std::uint32_t oldest = oldest_;
        const auto at = Place(slots_[oldest].row.callsign);
        change.dropped = static_cast<int>(at - order_.begin());
        order_.erase(at);
        Release(oldest);
    }
    std::uint32_t slot;
    if (freeSlots_.empty()) {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    slots_[slot].row = StationRow{callsign, shownTime, {}, now};
    LinkNewest(slot);
    const auto at = order_.insert(Place(callsign), slot);
    change.index = static_cast<int>(at - order_.begin());
    change.inserted = true;
    return change;
}

RowChange StationRows::AddCallsign(const std::string& callsign, std::uint32_t now, const std::string& shownTime) {
    return Heard(callsign, now, shownTime);
}

RowChange StationRows::AddActivity(const std::string& callsign, const std::string& activity, std::uint32_t now,
                                   const std::string& shownTime) {
    const RowChange change = Heard(callsign, now, shownTime);
    // A too-short call sign gives index -1, so no activity is written.
    if (change.index >= 0)
        slots_[order_[change.index]].row.activity = activity;
    return change;
}

std::vector<int> StationRows::Age(std::uint32_t now) {
    std::vector<int> dropped;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::uint32_t slot = order_[i];
        // Unsigned difference: right across the clock's wrap.
        if (now - slots_[slot].row.heardAt > ROW_LIFETIME_MS) {
            Release(slot);
            dropped.push_back(static_cast<int>(i));
        } else {
            order_[kept++] = slot;
        }
    }
    order_.resize(kept);
    // Indexes were collected ascending and before any drop; highest first lets a caller remove
    // them one by one without shifting the ones still to come.
    std::reverse(dropped.begin(), dropped.end());
    return dropped;
}

void StationRows::Clear() {
    slots_.clear();
    freeSlots_.clear();
    order_.clear();
    oldest_ = newest_ = NONE;
}

} // namespace cw
