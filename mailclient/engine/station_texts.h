// What the mail client takes from the station's texts: the channel only when it is a plain name,
// the call sign without control characters. Plain C++; any thread.
//
// A plain channel name is 1 to 100 characters, each a letter A to Z or a to z, a digit, a blank,
// "-", "_" or ".", and is not "." or "..". It is what a channel of the mail service is called
// ("CQ", "TEST", "MY CH"): a name that goes into a request path as one segment, unchanged by
// URL normalisation, and that shows as it is.
#pragma once

#include <string>
#include <string_view>

namespace cw::mail {

// The rule above, as the log states it when a channel is refused.
inline constexpr std::string_view PLAIN_CHANNEL_RULE =
    "a channel is 1 to 100 letters, digits, blanks, \"-\", \"_\" or \".\", and not \".\" or \"..\"";

bool plainChannelName(std::string_view name);

// Whether the byte is a control character of Latin-1: 0 to 31, 127, or 128 to 159.
bool controlByte(char c);

std::string withoutControlBytes(std::string_view text);

// The text with each control character written as \xHH, for a log line that shows what came.
std::string visibleBytes(std::string_view text);

} // namespace cw::mail
