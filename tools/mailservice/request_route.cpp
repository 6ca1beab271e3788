/*
 * Decides from a request's head alone whether the mail service takes it. admitRequest maps the
 * path with targetOf, then checks the framing, whether the channel is offered (through the
 * caller's offers callback), the method, and finally the Content-Length against maxBody. The first
 * failing check wins and fills res through refuse. A true result leaves res untouched.
 */
#include "tools/mailservice/request_route.h"

#include <optional>

namespace {

// GET and HEAD are taken on every resource, and PUT only on a channel's message path: PUT /CQ/
// passes, while PUT /CQ/time is refused.
bool allows(Resource resource, const std::string& method) {
    if (method == "GET" || method == "HEAD")
        return true;
    return method == "PUT" && resource == Resource::Messages;
}

std::optional<std::size_t> decimalLength(const std::string& text) {
    // At most 18 digits keeps the value below 10^18, so stoull cannot overflow. Empty text, a sign
    // or a blank gives nothing.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(text));
}

// The body's end must be known one way only: by a single Content-Length.
bool framingAllowed(const httplib::Request& req, httplib::Response& res) {
    const bool encoded = req.has_header("Transfer-Encoding");
    const auto lengths = req.get_header_value_count("Content-Length");
    // Two lengths are reported even when Transfer-Encoding is also present. A PUT with
    // Transfer-Encoding alone gets 411 rather than 400.
    if (lengths > 1)
        refuse(res, 400, "Two Content-Length lines");
    else if (encoded && lengths == 1)
        refuse(res, 400, "Both Content-Length and Transfer-Encoding");
    else if (encoded && req.method == "PUT")
        refuse(res, 411, "Length Required (Transfer-Encoding is not taken)");
    else if (encoded)
        refuse(res, 400, "Transfer-Encoding is not taken");
    else
        return true;
    return false;
}

} // namespace

// For example, /CQ/time gives Time with channel CQ and /CQ/ gives Messages. /CQ, //time, /x and
// /a/b/c all give Unknown with an empty channel.
Target targetOf(const std::string& path) {
    if (path == "/channels")
        return {Resource::ChannelList, {}};
    if (path.size() < 3 || path.front() != '/')
        return {};
    const auto slash = path.find('/', 1);
    if (slash == std::string::npos || slash == 1)
        return {};
    // rest keeps the slash, so only the first slash splits the path and the channel name never
    // holds one.
    const std::string rest = path.substr(slash);
    const Resource resource = rest == "/"       ? Resource::Messages
                              : rest == "/time" ? Resource::Time
                                                : Resource::Unknown;
    if (resource == Resource::Unknown)
        return {};
    return {resource, path.substr(1, slash - 1)};
}

void refuse(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", TextType);
}

bool admitRequest(const httplib::Request& req, httplib::Response& res,
                  const std::function<bool(const std::string& channel)>& offers, std::size_t maxBody) {
    const Target target = targetOf(req.path);
    if (!framingAllowed(req, res))
        return false;
    // ChannelList has no channel, so offers is asked only for the other resources.
    if (target.resource == Resource::Unknown ||
        (target.resource != Resource::ChannelList && !offers(target.channel))) {
        refuse(res, 404, "Not Found");
    } else if (!allows(target.resource, req.method)) {
        res.set_header("Allow", target.resource == Resource::Messages ? "GET, HEAD, PUT" : "GET, HEAD");
        refuse(res, 405, "Method Not Allowed");
    } else if (!req.has_header("Content-Length")) {
        if (req.method != "PUT")
            return true;
        refuse(res, 411, "Length Required");
    } else if (auto length = decimalLength(req.get_header_value("Content-Length")); !length) {
        refuse(res, 400, "Bad Content-Length");
    } else if (*length > maxBody) {
        // Refused before reading, also on a GET, whose body would otherwise be read to be dropped.
        refuse(res, 413, "Message over " + std::to_string(maxBody) + " bytes");
    } else {
        return true;
    }
    return false;
}
