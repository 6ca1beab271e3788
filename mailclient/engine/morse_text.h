// The Morse timing text of a message ("+60-60+180-420" CR LF "+180-60+60"): written from the
// station's keyed records as they are gathered, read back into keying records when a message is
// replayed. A value is a sign and decimal digits, "+" a mark and "-" a space in milliseconds;
// CR LF ends a record. Plain C++; any thread.
#pragma once

#include "common/cwconst.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw::mail {

// The piece one keyed record adds to the gathered timing text. Into an empty text the record's
// leading silence is dropped; a space at index 0 is followed by CR LF; values below
// MIN_MORSE_SPACE become MIN_MORSE_SPACE; zeros add nothing; at most MorseIdx values and never
// past index 50.
std::string gatherPiece(const TCwData& record, bool gatheredEmpty);

// Appends text to buffer; each backspace (8) removes the buffer's last character instead.
void AddText(std::string& buffer, std::string_view text);

// The keying records of a timing text, each at most TX_ARRAY_SZ values. A record ends at CR or
// LF, or at any other separator once it holds 49 values, or when a 51st value comes. A sign
// with no digit after it and a value beyond 32 bits are passed over (counted in skippedValues),
// so a damaged message still plays as far as it can and plays only once.
struct MorseRecords {
    std::vector<std::vector<std::int32_t>> records;
    int skippedValues = 0;
};
MorseRecords readMorseText(std::string_view m);

// The word records' texts of a message's text part: a record at each LF, CR or blank (a blank
// stays at the end of its word, an empty word is sent too), a word of 118 characters is sent
// before the next character, and a last non-empty word at the end, with a blank after it. NUL
// bytes are left out.
std::vector<std::string> splitWords(std::string_view t);

} // namespace cw::mail
