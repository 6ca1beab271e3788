/*
 * Checks and cleans the text fields the station sends. plainChannelName decides whether a channel
 * is accepted. withoutControlBytes drops the bytes controlByte classifies as control characters,
 * and visibleBytes shows them as \xHH.
 */
#include "mailclient/engine/station_texts.h"

namespace cw::mail {

bool plainChannelName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

bool controlByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned cast matters because char may be signed, and bytes 128 to 159 would otherwise
    // compare as negative.
    return u < 32 || (u >= 127 && u < 160);
}

std::string withoutControlBytes(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (!controlByte(c))
            out += c;
    return out;
}

std::string visibleBytes(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        if (!controlByte(c)) {
            out += c;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        out += "\\x";
        out += hex[u >> 4];
        // For example, CR (byte 13) is written as \x0d with lowercase hex digits.
        out += hex[u & 15];
    }
    return out;
}

} // namespace cw::mail
