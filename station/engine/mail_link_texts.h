// What the station says to its mail client and reads from it, without widgets: the text
// datagrams (TOVTextHdr), the answers to the client's greeting, and the channel names of the
// client's channel list.
//
// Wire form: TOVTextHdr, 504 bytes (cwconst.h): a 16-bit code and a text of at most 500
// characters, zero-terminated; the station zero-fills the rest of the field.
// Plain C++, no Qt. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// One TOVTextHdr datagram; a text longer than 500 characters is cut there.
std::vector<std::uint8_t> BuildOVText(std::uint16_t code, std::string_view text);

// The settings of the mail tab that the client asks for with its greeting.
struct MailLinkSettings {
    std::string server;
    int port = 0;
    std::string channel;
    std::string callsign;
};

// The answer to MSG_OV_ALIVE, in sending order: MSG_OV_ADDR, MSG_OV_PORT, MSG_OV_CHANNEL and
// MSG_OV_CALLSIGN, or the one MSG_OV_ERROR "DALVO Config ERROR" when the server, the port or the
// call sign is missing.
std::vector<std::vector<std::uint8_t>> GreetingAnswers(const MailLinkSettings& settings);

// The channel names of a channel list: the text after each "<channel>" up to the next "<" (or
// to the end), in order, empty names included; a rest of 9 characters or fewer is not searched.
// A list that fills the whole datagram field may have been cut by its sender, so there a last
// name that no "<" closes is left out rather than shown cut off.
std::vector<std::string> StripChannels(std::string_view text);

} // namespace cw
