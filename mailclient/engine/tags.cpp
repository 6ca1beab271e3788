/*
 * Small text helpers for the service's replies. GetXMLData and readServiceTime pull out and parse
 * a tag's value. StripChannels and withoutUnreachableChannels walk a channel list through
 * nextChannelEntry, and the other functions escape, unescape and compare text. Values are found by
 * substring search and end at the next '<'; no XML tree is built.
 */
#include "mailclient/engine/tags.h"

#include "mailclient/engine/service_url.h"

#include <algorithm>
#include <charconv>

namespace cw::mail {

std::string GetXMLData(std::string_view tag, std::string_view text) {
    if (tag.empty())
        return {};
    // Only the first occurrence of the tag is read.
    const std::size_t at = text.find(tag);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + tag.size();
    const std::size_t to = text.find('<', from);
    // For example, tag "<x>" in "<x>123</x>" gives "123". With no later '<', the value runs to the
    // end of the text.
    return std::string(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

std::optional<std::int64_t> readServiceTime(std::string_view text) {
    // One leading '-' is allowed. An empty text or a lone "-" has no digits and is refused.
    const std::size_t digitsFrom = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (std::size_t i = digitsFrom; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports a value beyond int64 as an error, so an overlong number yields nothing
    // rather than a wrapped value.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace {

constexpr std::string_view kChannelTag = "<channel>";

// One entry of a channel list, at the start of rest or further on: its tag starts at `at`, and
// its name runs from the tag up to the next "<" or the end, where `next` is.
struct ChannelEntry {
    std::size_t at;
    std::string_view name;
    std::size_t next;
};

std::optional<ChannelEntry> nextChannelEntry(std::string_view rest) {
    // A rest no longer than the tag itself yields no entry, so a bare "<channel>" at the very end
    // adds no empty name.
    if (rest.size() <= kChannelTag.size())
        return std::nullopt;
    const std::size_t at = rest.find(kChannelTag);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t from = at + kChannelTag.size();
    // next is the index of the '<' after the name. The caller's next search starts there, so each
    // pass consumes at least the tag.
    const std::size_t next = std::min(rest.find('<', from), rest.size());
    return ChannelEntry{at, rest.substr(from, next - from), next};
}

} // namespace

std::vector<std::string> StripChannels(std::string_view text) {
    std::vector<std::string> names;
    std::string_view rest = text;
    while (const auto entry = nextChannelEntry(rest)) {
        names.emplace_back(entry->name);
        rest.remove_prefix(entry->next);
    }
    return names;
}

std::string withoutUnreachableChannels(std::string_view text, std::vector<std::string>& dropped) {
    static constexpr std::string_view closing = "</channel>";
    std::string out;
    std::string_view rest = text;
    while (const auto entry = nextChannelEntry(rest)) {
        const bool keep = reachableChannel(entry->name);
        // A kept entry is copied through its name, while a dropped one is copied only up to its
        // tag and its closing tag is skipped below. For example,
        // "<channel>.</channel><channel>CQ</channel>" becomes "<channel>CQ</channel>" with "." in
        // dropped.
        out += rest.substr(0, keep ? entry->next : entry->at);
        if (!keep)
            dropped.emplace_back(entry->name);
        rest.remove_prefix(entry->next);
        if (!keep && rest.starts_with(closing))
            rest.remove_prefix(closing.size());
    }
    // Text after the last entry, such as the list's closing tag, is copied unchanged.
    out += rest;
    return out;
}

std::string neutraliseTags(std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (const char c : part) {
        // Only '<' is escaped, since that is the byte GetXMLData stops at. '>' and '&' pass
        // through as they are.
        if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

std::string restoreTags(std::string_view value) {
    static constexpr std::string_view escaped = "&lt;";
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        // Every "&lt;" becomes '<', whether it came from neutraliseTags or was already in the
        // value.
        if (value.substr(i, escaped.size()) == escaped) {
            out += '<';
            i += escaped.size();
        } else {
            out += value[i++];
        }
    }
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    // Only ASCII letters change. Other bytes, including Latin-1 letters, are left as they are.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool sameCallIgnoringCase(std::string_view a, std::string_view b) {
    return upperAscii(a) == upperAscii(b);
}

} // namespace cw::mail
