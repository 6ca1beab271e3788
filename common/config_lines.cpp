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
        throw ConfigConversionError("'" + std::string(value) + "' is not a valid integer value for " +
                                    std::string(key));
    }
    return *result;
}

std::size_t ConfigLines::Find(std::string_view key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::size_t eq = lines_[i].find('=');
        if (eq != std::string::npos && ConfigKeysEqual(std::string_view(lines_[i]).substr(0, eq), key))
            return i;
    }
    return npos;
}

std::string ConfigLines::Value(std::string_view key) const {
    const std::size_t i = Find(key);
    if (i == npos) return {};
    return lines_[i].substr(lines_[i].find('=') + 1);
}

void ConfigLines::AddItem(std::string_view key, std::string_view value) {
    if (value.empty()) return;
    std::string line = OneLine(key) + "=" + OneLine(value);
    const std::size_t i = Find(key);
    if (i == npos)
        lines_.push_back(std::move(line));
    else
        lines_[i] = std::move(line);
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
    return result;
}

std::string ConfigLines::ToFileBytes() const {
    std::string bytes;
    for (const std::string& line : lines_) bytes += line + "\r\n";
    return bytes;
}

}  // namespace cw
