/*
 * Searches the Morse library image by a record's Symbol or Text field, and turns a found
 * definition into a signed millisecond timing list of positive marks and negative gaps. Both
 * look-ups share findRecord, which stops at the first record whose Text is empty. The list builder
 * takes its dit length from DitLength.
 */
#include "station/engine/lookup.h"

#include "common/rounding.h"
#include "common/textfield.h"

#include <string>

namespace cw {

namespace {

bool isNullKey(std::string_view key) {
    return key.size() == 1 && key[0] == '\0';
}

// The index of the first examined record whose field (chosen by member) equals key, or -1.
template <typename Field>
int findRecord(std::string_view key, const Morse_Library& Lib, Field Library_Data::*member) {
    for (int i = 0; i < LIB_SZ; ++i) {
        const Library_Data& rec = Lib[i];
        if (rec.Text.len == 0)
            break;
        if (getShort(rec.*member) == key)
            return i;
    }
    return LOOKUP_NOT_FOUND;
}

} // namespace

int GetSymbolData(symstr& Symbol, const Morse_Library& Lib) {
    const std::string key = getShort(Symbol);
    const int found = isNullKey(key) ? LOOKUP_NULL_KEY : findRecord(key, Lib, &Library_Data::Symbol);
    // Symbol is overwritten on every path, so the caller's key is gone after the call.
    setShort(Symbol, found >= 0 ? getShort(Lib[found].Response) : std::string("?"));
    return found;
}

int GetMorseData(std::string_view Text, const Morse_Library& Lib, Library_Data& Rec) {
    const std::string_view key = Text.substr(0, SYMSTR_SZ);
    if (isNullKey(key))
        return LOOKUP_NULL_KEY;
    const int found = findRecord(key, Lib, &Library_Data::Text);
    if (found >= 0)
        Rec = Lib[found];
    return found;
}

int GetMorseData(const symstr& Text, const Morse_Library& Lib, Library_Data& Rec) {
    return GetMorseData(getShort(Text), Lib, Rec);
}

std::uint16_t DitLength(std::uint16_t Wpm) {
    if (Wpm == 0)
        return 100;
    // 60 / Wpm / 50 * 1000 is 1200 / Wpm, so 20 wpm gives 60.
    return static_cast<std::uint16_t>(Round(60.0L / Wpm / 50 * 1000));
}

std::uint16_t Build_Symbol(Char_Array& Values, const Library_Data& Rec, std::uint16_t Wpm) {
    const std::int32_t dit = DitLength(Wpm);
    if (getShort(Rec.Text) == " ") {
        Values[0] = -4 * dit;
        Values[1] = 0;
        return 1;
    }
    // Each element takes two entries and the closing gap one, so 25 elements fill the list.
    constexpr std::size_t maxElements = TX_ARRAY_SZ / 2;
    std::size_t n = 0;
    for (char c : getShort(Rec.Symbol)) {
        // Stops at the first character other than 1 or 3, so a "0" or anything after it adds no
        // more elements.
        if ((c != '1' && c != '3') || n / 2 == maxElements)
            break;
        // Example at 20 wpm with Symbol "13": 60, -60, 180, -60, then the closing -120; returns 5.
        Values[n++] = (c - '0') * dit;
        Values[n++] = -dit;
    }
    Values[n++] = -2 * dit;
    return static_cast<std::uint16_t>(n);
}

} // namespace cw
