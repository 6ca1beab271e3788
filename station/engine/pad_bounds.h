// How far the pad may grow. The pad holds the conversation as it arrives, and a peer may send
// text without pause for hours; two bounds keep it usable:
// - a line is broken once it is long: every insert lays out again the whole line it lands in,
//   so an endless line would make each insert cost more than the last;
// - the pad keeps at most PAD_TEXT_LIMIT characters: past that, its oldest whole lines go.
// Texts are 8-bit bytes (Latin-1 on the Qt side). Plain C++, no Qt. Any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace cw {

// A line longer than this is broken after its next blank, so that a received file of the
// largest size sent (10240 bytes) still shows on one line; a line with no blank at all is broken
// when it reaches PAD_LINE_HARD_LIMIT.
inline constexpr std::size_t PAD_LINE_SOFT_LIMIT = 12288;
inline constexpr std::size_t PAD_LINE_HARD_LIMIT = PAD_LINE_SOFT_LIMIT + 256;

// The most characters the pad keeps (line ends count as one each): about 2000 text records of
// 128 characters, 25 received files of the largest size.
inline constexpr std::size_t PAD_TEXT_LIMIT = 256 * 1024;
// Once past the limit, the oldest whole lines go until no more than this is left, so the cost of
// dropping is shared by many inserts.
inline constexpr std::size_t PAD_TEXT_KEPT = PAD_TEXT_LIMIT - 32 * 1024;

// Where text appended to the pad needs line breaks, given the pad's last line: lineLength
// characters long, ending in a blank or not. Returns positions in text, ascending, before each
// of which a break goes (0 when the last line is already due for one). A '\n' or '\r' in text
// ends a line of its own.
std::vector<std::size_t> LineBreaksForAppend(std::size_t lineLength, bool lineEndsWithBlank,
                                             std::string_view text);

} // namespace cw
