// The lines of the configuration store: an ordered list of "key=value" lines, the look-up that
// finds a key regardless of letter case, AddItem, and the bytes of the configuration file.
// Lines are 8-bit bytes (Latin-1 on the Qt side) and are kept byte for byte. The lines are
// indexed by their folded keys, so a look-up costs the same however long the file is.
// Plain C++, no locking: one thread (the window thread) owns a store.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cw {

// A stored value that should be an integer but is not.
struct ConfigConversionError : std::runtime_error {
    using runtime_error::runtime_error;
};

// The configuration file could not be read or written.
struct ConfigFileError : std::runtime_error {
    using runtime_error::runtime_error;
};

// Suffixes appended to a control's or window's name for its position and font keys.
inline constexpr const char* Pos_Height = "_POS_HEIGHT";
inline constexpr const char* Pos_Width = "_POS_WIDTH";
inline constexpr const char* Pos_Left = "_POS_LEFT";
inline constexpr const char* Pos_Top = "_POS_TOP";
inline constexpr const char* Font_Charset = "_FONT_CHARSET";
inline constexpr const char* Font_Height = "_FONT_HEIGHT";
inline constexpr const char* Font_Name = "_FONT_NAME";
inline constexpr const char* Font_Size = "_FONT_SIZE";

// Keys compare whole (blanks included) without regard to letter case; the Latin-1 letters
// (A-Z and À-Þ except ×) fold to their small forms.
bool ConfigKeysEqual(std::string_view a, std::string_view b);

// The integer of a stored value as TextToInt32 reads it (leading blanks, an optional sign,
// decimal digits or "$" / "0x" and hexadecimal digits, nothing after them, within the 32-bit
// range). Anything else throws ConfigConversionError naming the key.
int ConfigInt(std::string_view key, std::string_view value);

class ConfigLines {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Index of the first line whose key (the text before its first "=") equals key, or npos.
    // Lines without "=" have no key and never match.
    std::size_t Find(std::string_view key) const;

    // The text after the first "=" of the key's line; empty when no line matches.
    std::string Value(std::string_view key) const;

    // The key's line is replaced in its place by key "=" value, spelt as passed, or appended
    // when no line matches. An empty value is stored too ("key="): a text the user emptied must
    // not come back from an older line. Readers take "key=" as they take a missing key, so files
    // with and without such lines load alike. A line break in key or value becomes a blank, so
    // one entry stays one line of the file.
    void AddItem(std::string_view key, std::string_view value);

    void Clear();
    const std::vector<std::string>& Lines() const { return lines_; }

    // The lines of a file's bytes: lines end with CR LF (a bare LF is taken as well); the last
    // line may lack its line end. A CR not followed by LF stays part of its line.
    static ConfigLines FromFileBytes(std::string_view bytes);

    // The file's bytes: every line followed by CR LF; no lines give an empty file.
    std::string ToFileBytes() const;

private:
    // Adds line i to the index unless an earlier line already holds its key.
    void IndexLine(std::size_t i);
    void RebuildIndex();

    std::vector<std::string> lines_;
    // Folded key -> index of the first line with that key.
    std::unordered_map<std::string, std::size_t> firstLineOfKey_;
};

}  // namespace cw
