// The pad's pure text rules: the whole-word test behind the prosign words (HH erases the last
// word, BT and AR end the line) and where "erase the last word" starts deleting.
// Texts are 8-bit bytes (Latin-1 on the Qt side). Plain C++, no Qt. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

// The erase word and the line-end words, as the lists ConfirmSubWord searches.
inline constexpr std::string_view ERASE_WORD_LIST = " HH ";
inline constexpr std::string_view NEW_LINE_WORD_LIST = " BT AR ";

// Text with every backslash removed and the rest kept in order, cut to 128 characters.
std::string RemBackslash(std::string_view Text);

// True when Word (backslashes removed first when it holds one) is a whole word of List: both
// non-empty, Word is not " ", its first occurrence in List begins List or follows a blank, and a
// blank follows it (an occurrence that ends List gives false). Only the first occurrence counts.
// With " HH ": HH, \HH\ and " HH" are true; H and HHH false. With " BT AR ": BT, AR, BT AR true.
bool ConfirmSubWord(std::string_view Word, std::string_view List);

// Where erasing the last word of the pad's text starts: the deletion runs from the returned
// position to the end of the text. Trailing blanks and the last word go; the blank or Tab before
// the word stays, so nothing up to a header's Tab is touched, and position 0 is never deleted.
// Returns padText.size() when there is nothing to delete (also for an empty pad).
std::size_t EraseLastWordStart(std::string_view padText);

// The same for a text of size characters read through at(i), backwards from its end and only as
// far as the last word reaches: a pad holding a long conversation is not copied for each erase.
template <class CharAt> std::size_t EraseLastWordStart(std::size_t size, CharAt at) {
    if (size == 0)
        return 0;
    std::size_t p = size - 1;
    while (p > 0 && at(p) == ' ')
        --p;
    while (p > 0 && at(p) != ' ' && at(p) != '\t')
        --p;
    return p + 1;
}

} // namespace cw
