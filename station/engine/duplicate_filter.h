// The receiver's duplicate filter: a station sends each record in two or three copies with one
// packet number, so a record whose number equals the last one accepted from the same call sign
// is a copy and is dropped. Every call sign starts with "none", so a first record numbered 0 is
// kept, and stations that number in step do not hide each other's records. The filter holds at
// most `capacity` call signs and forgets the one heard least recently first.
// Plain C++, no Qt. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cw {

class DuplicateFilter {
  public:
    explicit DuplicateFilter(std::size_t capacity = 4096) : capacity_(capacity < 1 ? 1 : capacity) {}

    // True for a new record (its number is remembered for its call sign), false for a copy.
    bool Accept(std::string_view callsign, std::uint32_t packet);
    // Every call sign back to "none" (a link opened).
    void Reset();
    std::size_t Size() const { return last_.size(); }

  private:
    struct Entry {
        std::uint32_t packet;
        std::list<std::string>::iterator age;
    };
    std::size_t capacity_;
    std::list<std::string> byAge_; // most recently heard first
    std::unordered_map<std::string, Entry> last_;
};

} // namespace cw
