// Text records: typed characters, and pasted or file texts in chunks, as the station sends them
// to the other stations. A text record carries no keying (Morse[0] is 0), is not a status record
// (Timed clear) and shows the sender's lamp in yellow. Each record is built whole for its kind,
// so nothing of a status or keyed record sent before it stays in it.
//
// Plain C++, no Qt. Any thread.
#pragma once

#include "common/cwconst.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cw {

// The most a paste or a text file sends (the rest of a longer text is not sent).
inline constexpr std::size_t TEXT_SEND_LIMIT = 10240;
// The lamp colour of a text record ($00BBGGRR yellow).
inline constexpr std::int32_t TEXT_COLOUR = 0x00FFFF;
// What the operator is told when a paste or a file is longer than that.
inline constexpr const char* LARGE_TEXT_MESSAGE = "Large file... only 10240 bytes sent";
// The heading a text file is sent and shown with.
inline constexpr std::string_view TEXT_FILE_HEADING = "\n\nSENDING TEXT: \n\n";

// One typed character: MorseIdx 0, the character as its text.
TCwData TypedCharacterRecord(std::string_view callsign, std::int32_t tone, std::uint32_t packet, char character);

// One chunk of a text (at most SYMSTR_SZ bytes; more is cut): MorseIdx the chunk's length, the
// chunk's bytes as its text (zero-terminated after them).
TCwData TextChunkRecord(std::string_view callsign, std::int32_t tone, std::uint32_t packet, std::string_view chunk);

// The length of the chunk that starts at offset in a text of length total.
std::size_t TextChunkLength(std::size_t offset, std::size_t total);

// The open button loads a file as a Morse library when its own name (not its folder's) ends in
// ".lib", in any letter case; every other file is a text to send.
bool IsLibraryFileName(std::string_view fileName);

// A library image the station can use: its record 0 is the space record (symbol "0", response " ").
bool HoldsSpaceRecord(const Morse_Library& lib);

}  // namespace cw
