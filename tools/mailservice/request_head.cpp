/*
 * Finds the end of a request head, rewrites its bare LF line ends as CR LF, and turns its first
 * line into printable text for report lines.
 */
#include "tools/mailservice/request_head.h"

#include <cstdio>

// For "GET / HTTP/1.1\r\n\r\n" the LF at 15 has '1' before its CR and goes on; the LF at 17 has an
// LF before its CR, so 18 is returned.
std::optional<std::size_t> requestHeadLength(std::string_view received, std::size_t searchFrom) {
    for (std::size_t at = received.find('\n', searchFrom); at != std::string_view::npos;
         at = received.find('\n', at + 1)) {
        // The line that this LF ends, without an ignored CR, is empty when the LF starts the
        // head or follows the previous line's LF directly.
        std::size_t lineStart = at;
        if (lineStart > 0 && received[lineStart - 1] == '\r')
            --lineStart;
        if (lineStart == 0 || received[lineStart - 1] == '\n')
            return at + 1;
    }
    return std::nullopt;
}

// "a\nb\r\n" gives "a\r\nb\r\n"; a CR already in place is kept.
std::string withCrlfLineEnds(std::string_view head) {
    std::string lines;
    lines.reserve(head.size() + head.size() / 16);
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))
            lines += '\r';
        lines += head[i];
    }
    return lines;
}

// A 150-byte first line gives its first 100 bytes, then "... (150 bytes)". A backslash is escaped
// too, as "\x5C", so every "\x" in the text marks an escape.
std::string printableFirstLine(std::string_view received, std::size_t limit) {
    std::string_view line = received.substr(0, received.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const bool shortened = line.size() > limit;
    std::string text;
    for (const unsigned char c : line.substr(0, limit)) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return shortened ? text + "... (" + std::to_string(line.size()) + " bytes)" : text;
}
