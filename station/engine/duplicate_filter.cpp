/*
 * Pairs a map of each call sign's last packet number with a recency list that the map's entries
 * point into, so a lookup, a move to the front and an eviction stay in step.
 */
#include "station/engine/duplicate_filter.h"

namespace cw {

bool DuplicateFilter::Accept(std::string_view callsign, std::uint32_t packet) {
    const std::string key(callsign);
    const auto found = last_.find(key);
    if (found != last_.end()) {
        // A copy still counts as hearing the call sign, so it moves to the front before the number
        // test.
        byAge_.splice(byAge_.begin(), byAge_, found->second.age);
        if (found->second.packet == packet)
            return false;
        found->second.packet = packet;
        return true;
    }
    if (last_.size() >= capacity_) {
        last_.erase(byAge_.back());
        byAge_.pop_back();
    }
    byAge_.push_front(key);
    last_.emplace(key, Entry{packet, byAge_.begin()});
    return true;
}

void DuplicateFilter::Reset() {
    last_.clear();
    byAge_.clear();
}

} // namespace cw
