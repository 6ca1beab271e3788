/*
 * Builds the service's request URLs. baseAddress checks the host and port once, and each URL
 * builder appends a percent-encoded channel path segment to that base.
 */
#include "mailclient/engine/service_url.h"

#include <charconv>

namespace cw::mail {

namespace {

bool acceptableHost(std::string_view host) {
    if (host.empty())
        return false;
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes 0 to 32 cover the blank and control characters. '/', '@', '\\', '?' and '#' could
        // change where the host part of the URL ends.
        if (u <= 32 || u == 127 || c == '/' || c == '@' || c == '\\' || c == '?' || c == '#')
            return false;
    }
    return true;
}

bool acceptablePort(std::string_view port) {
    // Allowing at most five digits keeps the value within int, so from_chars cannot overflow. 0
    // and 65536 to 99999 are then refused by the range test.
    if (port.empty() || port.size() > 5)
        return false;
    for (const char c : port)
        if (c < '0' || c > '9')
            return false;
    int value = 0;
    // Every byte was already checked to be a digit, so the result of from_chars is not examined.
    std::from_chars(port.data(), port.data() + port.size(), value);
    return value >= 1 && value <= 65535;
}

} // namespace

std::optional<std::string> baseAddress(std::string_view host, std::string_view port) {
    if (!acceptableHost(host) || !acceptablePort(port))
        return std::nullopt;
    return "http://" + std::string(host) + ":" + std::string(port);
}

bool reachableChannel(std::string_view channel) { return channel != "." && channel != ".."; }

std::string encodePathSegment(std::string_view segment) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : segment) {
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // For example, a blank becomes %20 and byte 0xC4 becomes %C4. Using the unsigned u
            // keeps high bytes from indexing hex with a negative value.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::string channelListUrl(const std::string& base) { return base + "/channels"; }

std::string timeUrl(const std::string& base, std::string_view channel) {
    return base + "/" + encodePathSegment(channel) + "/time";
}

std::string nextMessageUrl(const std::string& base, std::string_view channel, std::string_view time) {
    // The time is encoded by the same rule, so a time text cannot add further query parameters.
    return base + "/" + encodePathSegment(channel) + "/?ms1970=" + encodePathSegment(time);
}

std::string postUrl(const std::string& base, std::string_view channel) {
    return base + "/" + encodePathSegment(channel) + "/";
}

} // namespace cw::mail
