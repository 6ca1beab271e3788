// libFuzzer target: the configuration file as the store reads it: its lines (CR LF or bare LF
// ends), the look-up of every line's key, replacing a key's value in its place, the file bytes
// written back, and each stored value read as an integer, checked against from_chars.
#include "common/config_lines.h"
#include "common/textint.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// The integer reader's rules written out with from_chars doing the digits.
std::optional<std::int64_t> referenceInt64(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign of its own; the reader takes only digits here.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > max + (negative ? 1 : 0))
        return std::nullopt;
    if (!negative)
        return static_cast<std::int64_t>(magnitude);
    return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
}

// The windows show a conversion error's what() as a C string: it must name the key whatever
// bytes the value holds.
void checkInteger(std::string_view value) {
    const std::string_view key = "tbSpeed";
    const std::optional<std::int64_t> wide = cw::TextToInt64(value);
    check(wide == referenceInt64(value));
    const bool fits = wide && *wide >= std::numeric_limits<std::int32_t>::min() &&
                      *wide <= std::numeric_limits<std::int32_t>::max();
    check(cw::TextToInt32(value) ==
          (fits ? std::optional<std::int32_t>(static_cast<std::int32_t>(*wide)) : std::nullopt));
    try {
        const int read = cw::ConfigInt(key, value);
        check(fits && read == *wide);
    } catch (const cw::ConfigConversionError& e) {
        check(!fits && std::string_view(e.what()).ends_with(key));
    }
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cw::ConfigLines config = cw::ConfigLines::FromFileBytes(bytes);
    const auto lines = config.Lines();
    for (const std::string& line : lines)
        check(line.find('\n') == std::string::npos);
    // Written back and read again, the file holds the same lines.
    check(cw::ConfigLines::FromFileBytes(config.ToFileBytes()).Lines() == lines);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t eq = lines[i].find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = lines[i].substr(0, eq);
        const std::size_t found = config.Find(key);
        check(found <= i && cw::ConfigKeysEqual(lines[found].substr(0, lines[found].find('=')), key));
        const std::string value = config.Value(key);
        check(lines[found].ends_with("=" + value));
        checkInteger(value);
    }

    // A new value for a key read from the file replaces its line in place.
    for (std::size_t i = 0; i < lines.size() && i < 16; ++i) {
        const std::size_t eq = lines[i].find('=');
        if (eq == std::string::npos || lines[i].find('\r') < eq)
            continue;
        const std::string key = lines[i].substr(0, eq);
        const std::string value = lines[i].substr(eq) + "\r\n1";
        const std::size_t at = config.Find(key);
        config.AddItem(key, value);
        check(config.Lines().size() == lines.size() && config.Find(key) == at);
        check(config.Value(key) == oneLine(value));
    }
    check(cw::ConfigLines::FromFileBytes(config.ToFileBytes()).Lines() == config.Lines());
    return 0;
}
