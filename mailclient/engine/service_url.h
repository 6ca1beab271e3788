// The URLs of the mail service's four requests, built from the server name, port and channel
// that the station sent. Only a plain host name or address and a port of 1 to 65535 make a base
// address, and the channel is percent-encoded, so nothing the station's settings hold can turn
// a request into another one. Plain C++; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::mail {

// "http://host:port", or nothing when the host is empty or holds "/", "@", a blank or a control
// character, or the port is not a decimal number from 1 to 65535.
std::optional<std::string> baseAddress(std::string_view host, std::string_view port);

// Whether a channel name can be reached as a path segment: "." and ".." are dot segments, which
// URL normalisation removes before the request goes out.
bool reachableChannel(std::string_view channel);

// The channel as one path segment: unreserved characters as they are, every other byte as %XX.
std::string encodePathSegment(std::string_view segment);

std::string channelListUrl(const std::string& base);
std::string timeUrl(const std::string& base, std::string_view channel);
std::string nextMessageUrl(const std::string& base, std::string_view channel, std::string_view time);
std::string postUrl(const std::string& base, std::string_view channel);

} // namespace cw::mail
