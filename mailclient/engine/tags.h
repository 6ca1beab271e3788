// Reading the mail service's tagged texts: tag values, decimal service times and channel lists.
// The service's bodies are not XML: a tag's value is the text after the tag up to the next "<".
// Plain C++; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::mail {

// The text after the first occurrence of tag, up to but not including the next "<" (to the end of
// the text when none follows); empty when the tag is missing. Case-sensitive.
std::string GetXMLData(std::string_view tag, std::string_view text);

// A service time: an optional "-" and 1 to 19 decimal digits that fit in 64 bits, nothing else.
std::optional<std::int64_t> readServiceTime(std::string_view text);

// The channel names of a channel-list body, each after a "<channel>" tag up to the next "<"
// (an empty name too); a rest of 9 characters or fewer is not searched.
std::vector<std::string> StripChannels(std::string_view text);

// The channel-list text without the entries that StripChannels would read as an unreachable name
// (see reachableChannel), each with its closing tag; their names are added to dropped. The rest
// of the text stays as it is.
std::string withoutUnreachableChannels(std::string_view text, std::vector<std::string>& dropped);

// A part of a posted body with every "<" written as "&lt;", so that no text a user keys or types
// can open a tag that the readers of the body would take for one of the envelope's.
std::string neutraliseTags(std::string_view part);

// A value read from a body with each "&lt;" turned back into "<".
std::string restoreTags(std::string_view value);

// Letters a to z in upper case; every other byte as it is.
std::string upperAscii(std::string_view text);

// Whether two call signs are the same with letters a to z compared without case.
bool sameCallIgnoringCase(std::string_view a, std::string_view b);

} // namespace cw::mail
