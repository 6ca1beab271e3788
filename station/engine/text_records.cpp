/*
 * Builds text records from a zeroed TCwData, so nothing carries over, plus helpers to chunk a
 * text, spot a library file name and check a loaded library's first record.
 */
#include "station/engine/text_records.h"

#include "common/textfield.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cw {

namespace {

TCwData TextRecord(std::string_view callsign, std::int32_t tone, std::uint32_t packet, std::string_view text,
                   std::int32_t morseIdx) {
    TCwData r{};
    writeZText(r.Callsign, callsign);
    r.Packet = packet;
    r.Timed = false;
    r.Tone = tone;
    r.Colour = TEXT_COLOUR;
    r.Morse[0] = 0;
    r.MorseIdx = morseIdx;
    // Copies at most SYMSTR_SZ bytes; any zero after them comes from the zeroed record.
    std::memcpy(r.MorseText.data(), text.data(), std::min<std::size_t>(text.size(), SYMSTR_SZ));
    return r;
}

} // namespace

TCwData TypedCharacterRecord(std::string_view callsign, std::int32_t tone, std::uint32_t packet, char character) {
    // A typed character carries its one byte of text but keeps MorseIdx 0.
    return TextRecord(callsign, tone, packet, std::string_view(&character, 1), 0);
}

TCwData TextChunkRecord(std::string_view callsign, std::int32_t tone, std::uint32_t packet, std::string_view chunk) {
    chunk = chunk.substr(0, SYMSTR_SZ);
    return TextRecord(callsign, tone, packet, chunk, static_cast<std::int32_t>(chunk.size()));
}

std::size_t TextChunkLength(std::size_t offset, std::size_t total) {
    // An offset at or past the end gives 0, which ends a chunking loop.
    return offset >= total ? 0 : std::min<std::size_t>(total - offset, SYMSTR_SZ);
}

bool IsLibraryFileName(std::string_view fileName) {
    constexpr std::string_view suffix = ".LIB";
    if (fileName.size() < suffix.size())
        return false;
    const std::string_view tail = fileName.substr(fileName.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        // Only the name's side is folded to upper case, since the suffix is upper case already, so
        // "a.lib" matches.
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

bool HoldsSpaceRecord(const Morse_Library& lib) {
    return getShort(lib[0].Symbol) == "0" && getShort(lib[0].Response) == " ";
}

} // namespace cw
