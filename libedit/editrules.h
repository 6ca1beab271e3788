// The edit line's rules in plain C++: the key filter of each column, the backslash wrapping
// of a definition's text, and which type button a type text chooses. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace kesp {

// The edit line's columns (column 0 holds the number of the loaded row).
enum EditColumn { ColCount = 0, ColText, ColSymbol, ColWavFile, ColResponse, ColType, ColAlternate };

inline constexpr char32_t KEY_BACKSPACE = 8;
inline constexpr char32_t KEY_ENTER = 13;
inline constexpr char32_t KEY_CTRL_D = 4;

// Whether a character typed into the given column is kept, while the cell holds cellLength
// characters. Characters that a library file cannot hold (beyond U+00FF) are refused in
// every column.
bool EditKeyAccepted(int column, std::size_t cellLength, char32_t key);

// The part of a text put into a cell at once (pasted, dropped) that the cell keeps: each
// character in turn as if typed, the cell holding cellLength characters and those kept before
// it. Control characters (the editing keys among them) are actions when typed, never text, and
// are dropped.
std::u32string AcceptedInsertion(int column, std::size_t cellLength, std::u32string_view inserted);

// Letters and digits of the 8-bit character set (Latin-1), the only characters besides the
// editing keys that a WAV file name takes.
bool IsCharAlphaNumeric(char32_t ch);

// Removes every blank and puts one backslash at the front and one at the end unless the text
// already starts or ends with one. A text of blanks only becomes a single backslash.
std::string AddBackslash(std::string_view text);

// Whether Add wraps the text: longer than one character and not beginning with "[".
bool NeedsBackslashes(std::string_view text);

// The type buttons in the order of the window, left to right.
enum class TypeButton { None = -1, Letter, Figure, Modifier, Prosign, Punctuation, Script, Special };

// The button that a type text chooses by its second character (case-sensitive): e Letter,
// i Figure, r Prosign, u Punctuation, p Special, c Script, o Modifier; otherwise None.
TypeButton TypeButtonFor(std::string_view typeText);

} // namespace kesp
