// Texts that arrive from other stations are bytes; before any of them is shown (a call sign in
// a header line or the station list, a status text, a keyed or typed text in the pad) its
// control characters go, so a peer's text shows as text and never acts as a header's Tab, a
// line end or another layout rule. Plain C++, no Qt. Any thread.
#pragma once

#include "common/cwconst.h"

#include <string>
#include <string_view>

namespace cw {

// A call sign or a station-list text: every control character (below 32, and 127) removed.
std::string ShownPeerName(std::string_view bytes);

// A record's text for the pad: the one-character texts backspace and carriage return stay (the
// pad's own rules act on them); a line feed stays a line break, as in the sender's pad; otherwise
// CR and Tab become blanks, so words stay apart and no Tab passes for a header's end, and every
// other control character is removed.
std::string ShownPeerText(std::string_view bytes);

// The record's Callsign and MorseText rewritten in their shown forms, each within its field.
void MakeRecordTextsShowable(TCwData& record);

} // namespace cw
