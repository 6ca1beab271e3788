/*
 * Filters peer bytes before they are shown. Names lose every control character. Texts keep line
 * feeds, turn CR and Tab into blanks and lose the other control characters. A record's two text
 * fields are rewritten through these filters.
 */
#include "station/engine/peer_text.h"

#include "common/textfield.h"

namespace cw {

namespace {
bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
}
} // namespace

std::string ShownPeerName(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (!IsControl(c))
            out += c;
    }
    return out;
}

std::string ShownPeerText(std::string_view bytes) {
    // This holds only for the whole text: "\r" alone stays, while "A\rB" becomes "A B".
    if (bytes.size() == 1 && (bytes[0] == BKSPC || bytes[0] == CR))
        return std::string(bytes);
    std::string out;
    for (const char c : bytes) {
        if (c == LF)
            out += c;
        else if (c == CR || c == TAB)
            out += ' ';
        else if (!IsControl(c))
            out += c;
    }
    return out;
}

void MakeRecordTextsShowable(TCwData& record) {
    const std::string call = ShownPeerName(readZText(record.Callsign));
    const std::string text = ShownPeerText(readZText(record.MorseText));
    writeZText(record.Callsign, call);
    writeZText(record.MorseText, text);
}

} // namespace cw
