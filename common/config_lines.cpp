#include "config_lines.h"

#include "textint.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace cw {

namespace {

unsigned char FoldLatin1(unsigned char c) {
    const bool capitalAscii = c >= 'A' && c <= 'Z';
    const bool capitalLatin1 = c >= 0xC0 && c <= 0xDE && c != 0xD7;
    return (capitalAscii || capitalLatin1) ? static_cast<unsigned char>(c + 0x20) : c;
}

std::string FoldedKey(std::string_view key) {
    std::string folded(key);
    for (char& c : folded)
        c = static_cast<char>(FoldLatin1(static_cast<unsigned char>(c)));
    return folded;
}

// The key of a line: the text before its first "="; none for a line without "=".
std::optional<std::string_view> LineKey(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return line.substr(0, eq);
}

// A stored value as an error message quotes it: control characters written as \xHH, so that a
// NUL byte of a damaged file cannot end the message before it names the key.
std::string ShownValue(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
        else
            shown += c;
    }
    return shown;
}

std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

}  // namespace

bool ConfigKeysEqual(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return FoldLatin1(static_cast<unsigned char>(x)) == FoldLatin1(static_cast<unsigned char>(y));
    });
}

int ConfigInt(std::string_view key, std::string_view value) {
    const std::optional<std::int32_t> result = TextToInt32(value);
    if (!result) {
        throw ConfigConversionError("'" + ShownValue(value) + "' is not a valid integer value for " +
                                    std::string(key));
    }
    return *result;
}

std::size_t ConfigLines::Find(std::string_view key) const {
    const auto found = firstLineOfKey_.find(FoldedKey(key));
    return found == firstLineOfKey_.end() ? npos : found->second;
}

void ConfigLines::IndexLine(std::size_t i) {
    if (const auto key = LineKey(lines_[i]))
        firstLineOfKey_.emplace(FoldedKey(*key), i);
}

void ConfigLines::RebuildIndex() {
    firstLineOfKey_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i)
        IndexLine(i);
}

void ConfigLines::Clear() {
    lines_.clear();
    firstLineOfKey_.clear();
}

std::string ConfigLines::Value(std::string_view key) const {
    const std::size_t i = Find(key);
    if (i == npos) return {};
    return lines_[i].substr(lines_[i].find('=') + 1);
}

void ConfigLines::AddItem(std::string_view key, std::string_view value) {
    std::string line = OneLine(key) + "=" + OneLine(value);
    const std::size_t i = Find(key);
    if (i == npos) {
        lines_.push_back(std::move(line));
        IndexLine(lines_.size() - 1);
        return;
    }
    const std::string oldKey = FoldedKey(*LineKey(lines_[i]));
    lines_[i] = std::move(line);
    // The key keeps its folded form unless a line break in it became a blank; then the line
    // answers to another key, and a later line may now be the first of the old one.
    if (FoldedKey(*LineKey(lines_[i])) != oldKey)
        RebuildIndex();
}

ConfigLines ConfigLines::FromFileBytes(std::string_view bytes) {
    ConfigLines result;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            result.lines_.emplace_back(bytes);
            break;
        }
        const std::size_t end = (lf > 0 && bytes[lf - 1] == '\r') ? lf - 1 : lf;
        result.lines_.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(lf + 1);
    }
    result.RebuildIndex();
    return result;
}

std::string ConfigLines::ToFileBytes() const {
    std::string bytes;
    for (const std::string& line : lines_) bytes += line + "\r\n";
    return bytes;
}

}  // namespace cw
