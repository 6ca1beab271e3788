// The smallest of a series of readings over the last one to two spans of time. Both the key's
// event stamps and the sound stream's callbacks come late by varying amounts; the earliest of
// the recent ones keeps time, and forgetting the old spans lets a moved clock be followed.
// Four integers and no allocation, so the audio thread may keep one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cw {

class RecentMinimum {
  public:
    explicit constexpr RecentMinimum(std::int64_t spanNs) : spanNs_(spanNs) {}

    // Forgets every reading before this one.
    void restart(std::int64_t atNs, std::int64_t value) {
        spanStartNs_ = atNs;
        before_ = inSpan_ = value;
    }
    void add(std::int64_t atNs, std::int64_t value) {
        if (atNs - spanStartNs_ >= spanNs_) {
            spanStartNs_ = atNs;
            before_ = inSpan_;
            inSpan_ = value;
        } else {
            inSpan_ = std::min(inSpan_, value);
        }
    }
    std::int64_t value() const { return std::min(before_, inSpan_); }
    std::int64_t spanStartNs() const { return spanStartNs_; }
    std::int64_t spanNs() const { return spanNs_; }

  private:
    std::int64_t spanNs_;
    std::int64_t spanStartNs_ = 0;
    std::int64_t inSpan_ = 0;
    std::int64_t before_ = 0;
};

} // namespace cw
