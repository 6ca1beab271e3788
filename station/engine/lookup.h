// Look-ups in the Morse definition library image and the building of a timing list from a
// definition. Every look-up examines records 0 to 249 in order and stops at the first record
// whose Text is empty; the first match wins.
// Plain C++, no Qt. Any thread; the image is only read.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <string_view>

namespace cw {

// Result of a look-up whose key is the one-character text of code 0.
inline constexpr int LOOKUP_NULL_KEY = -2;
// Result of a look-up that found nothing.
inline constexpr int LOOKUP_NOT_FOUND = -1;

// Decodes Symbol ("1" dit, "3" dah, "0" no mark) by the records' Symbol field (exact, case
// matters). Found: Symbol becomes that record's Response, result the record index (0..249).
// Not found: Symbol becomes "?", result LOOKUP_NOT_FOUND. The code-0 key: "?", LOOKUP_NULL_KEY.
int GetSymbolData(symstr& Symbol, const Morse_Library& Lib);

// Finds Text (cut to 128 characters) by the records' Text field (exact, case matters; " " finds
// record 0). Found: Rec becomes a copy of the whole record, result its index (0..249). Not
// found: LOOKUP_NOT_FOUND; the code-0 key: LOOKUP_NULL_KEY; in both cases Rec is left as it was.
int GetMorseData(std::string_view Text, const Morse_Library& Lib, Library_Data& Rec);
int GetMorseData(const symstr& Text, const Morse_Library& Lib, Library_Data& Rec);

// The dit length in ms at Wpm words per minute: Round(60 / Wpm / 50 * 1000) in extended
// precision, halves to even (32 wpm gives 38); 100 for a speed of 0.
std::uint16_t DitLength(std::uint16_t Wpm);

// Writes the timing list of Rec at Wpm into Values and returns the number of values written:
//  - Text " ": -4 dit, then 0; returns 1;
//  - otherwise per leading "1"/"3" of Symbol the mark d * dit and the gap -dit, then the closing
//    gap -2 dit; returns 2 * elements + 1. Nothing is written after the closing gap.
// A Symbol of more than 25 elements builds its first 25 elements and the closing gap (51 values,
// entries 0 to 50); the rest of the elements are not built. Values is never written beyond
// entry 50.
std::uint16_t Build_Symbol(Char_Array& Values, const Library_Data& Rec, std::uint16_t Wpm);

} // namespace cw
