/*
 * Holds the edit line's per-key checks and the text rules behind Add and the type buttons, with no
 * Qt and no state; AcceptedInsertion runs each pasted character through the same check as a typed
 * key.
 */
#include "editrules.h"

namespace kesp {

namespace {

// The check is "greater than", so a cell of 128 characters still takes one more; from 129 on only
// Backspace and Enter are kept.
constexpr std::size_t kCellLimit = 128;

bool isEditingKey(char32_t key) {
    return key == KEY_BACKSPACE || key == KEY_ENTER || key == KEY_CTRL_D;
}

} // namespace

bool IsCharAlphaNumeric(char32_t ch) {
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return true;
    if (ch == 0xAA || ch == 0xB5 || ch == 0xBA)
        return true; // ordinal indicators and micro sign
    return ch >= 0xC0 && ch <= 0xFF && ch != 0xD7 && ch != 0xF7;
}

// The order matters: characters above U+00FF are refused even in the Type and Count columns, which
// otherwise take every key, ignoring the length limit.
bool EditKeyAccepted(int column, std::size_t cellLength, char32_t key) {
    if (key > 0xFF)
        return false;
    if (column == ColType || column == ColCount)
        return true;
    if (cellLength > kCellLimit)
        return key == KEY_BACKSPACE || key == KEY_ENTER;
    switch (column) {
    case ColSymbol:
        // Only 0, 1 and 3 may be typed as symbol digits; any other digit or letter is refused.
        return key == '0' || key == '1' || key == '3' || isEditingKey(key);
    case ColWavFile:
        return IsCharAlphaNumeric(key) || isEditingKey(key);
    default:
        return true;
    }
}

std::u32string AcceptedInsertion(int column, std::size_t cellLength, std::u32string_view inserted) {
    std::u32string kept;
    for (char32_t ch : inserted) {
        // Counting the characters kept so far makes the length limit apply while the insertion
        // grows, not only at its start.
        const bool control = ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
        if (!control && EditKeyAccepted(column, cellLength + kept.size(), ch))
            kept += ch;
    }
    return kept;
}

// For example " A B" loses its blanks to "AB" and becomes "\AB\"; "\AB" only gains the closing
// backslash.
std::string AddBackslash(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    if (out.empty() || out.front() != '\\')
        out.insert(out.begin(), '\\');
    if (out.back() != '\\')
        out += '\\';
    return out;
}

bool NeedsBackslashes(std::string_view text) {
    // A single character, such as "A", stays unwrapped.
    return text.size() > 1 && text.front() != '[';
}

TypeButton TypeButtonFor(std::string_view typeText) {
    if (typeText.size() < 2)
        return TypeButton::None;
    // For example "Letter" and "Prosign" choose by 'e' and 'r'; "L" or an empty text gives None.
    switch (typeText[1]) {
    case 'e':
        return TypeButton::Letter;
    case 'i':
        return TypeButton::Figure;
    case 'r':
        return TypeButton::Prosign;
    case 'u':
        return TypeButton::Punctuation;
    case 'p':
        return TypeButton::Special;
    case 'c':
        return TypeButton::Script;
    case 'o':
        return TypeButton::Modifier;
    default:
        return TypeButton::None;
    }
}

} // namespace kesp
