/*
 * Implements the pad's text rules: backslash removal, the whole-word test for prosign words, and
 * the start of a last-word erase.
 */
#include "station/engine/padtext.h"

namespace cw {

std::string RemBackslash(std::string_view Text) {
    std::string result;
    for (char c : Text) {
        if (c != '\\')
            result += c;
    }
    if (result.size() > 128)
        result.resize(128);
    return result;
}

bool ConfirmSubWord(std::string_view Word, std::string_view List) {
    std::string cleaned;
    if (Word.find('\\') != std::string_view::npos) {
        cleaned = RemBackslash(Word);
        Word = cleaned;
    }
    if (Word.empty() || List.empty() || Word == " ")
        return false;
    const std::size_t p = List.find(Word);
    if (p == std::string_view::npos)
        return false;
    const std::size_t after = p + Word.size();
    const bool startsWord = p == 0 || List[p - 1] == ' ';
    // With " HH ", the word " HH" is found at 0 and a blank follows it, so it is true; "H" is
    // found at 1 but another H follows it, so it is false.
    const bool endsWord = after < List.size() && List[after] == ' ';
    return startsWord && endsWord;
}

std::size_t EraseLastWordStart(std::string_view padText) {
    return EraseLastWordStart(padText.size(), [padText](std::size_t i) { return padText[i]; });
}

} // namespace cw
