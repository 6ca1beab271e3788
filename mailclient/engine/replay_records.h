// The records the mail client sends to the station: keying records of a replayed message, word
// records of its text, and its short text datagrams. Plain C++; any thread.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cw::mail {

inline constexpr std::int32_t REPLAY_TONE = 750;
inline constexpr std::int32_t REPLAY_COLOUR = 0xFFFFFF;
// A word record's Morse[0] when the message also has keying: the station shows its text without
// sounding it.
inline constexpr std::int32_t TEXT_ONLY_SHOWN = -10;

// Packet numbers of the records sent to the station. The station drops a first record numbered
// 0, so numbering starts at 1 and passes over 0 when it wraps.
class PacketCounter {
  public:
    explicit PacketCounter(std::uint32_t first = 1) : next_(first == 0 ? 1 : first) {}

    std::uint32_t take() {
        const std::uint32_t n = next_;
        next_ = next_ == 0xFFFFFFFFu ? 1 : next_ + 1;
        return n;
    }

  private:
    std::uint32_t next_;
};

// A 496-byte keying record: code 3, size 492, Callsign cut to 128 characters, Timed false,
// Tone 750, Colour white, the values from Morse[0] on (at most TX_ARRAY_SZ), MorseIdx their count.
TRadioDataHdr keyingRecord(std::string_view call, const std::vector<std::int32_t>& values, std::uint32_t packet);

// A 496-byte word record: as a keying record with no values, MorseIdx 0, Morse[0] := morse0 and
// MorseText the word cut to 119 characters.
TRadioDataHdr wordRecord(std::string_view call, std::string_view word, std::int32_t morse0, std::uint32_t packet);

// A 504-byte text datagram: the code and the text cut to 500 characters, zero-terminated.
TOVTextHdr textRecord(std::uint16_t code, std::string_view text);

} // namespace cw::mail
