// How the mail service reads a request before answering it: the resource and channel its path
// names, and the admission of a complete head, which refuses before any body is read whatever
// the head already shows to be refused.
//
// Thread use: any thread (pure functions).
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

enum class Resource { ChannelList, Time, Messages, Unknown };

struct Target {
    Resource resource = Resource::Unknown;
    std::string channel;
};

// Every reply's media type.
inline constexpr const char* TextType = "text/plain; charset=ISO-8859-1";

// "/channels", "/CHANNEL/time" or "/CHANNEL/" of a percent-decoded path (so a channel name may
// hold blanks); Unknown with no channel for any other path.
Target targetOf(const std::string& path);

// Sets the refusal's status and its one-line text.
void refuse(httplib::Response& res, int status, const std::string& text);

// Whether a request with this head is taken, its body then being as long as its Content-Length
// says. Refused (with the refusal set in res): framing by anything but one Content-Length (400;
// a PUT with Transfer-Encoding alone 411), an unknown path or a channel not offered (404), a
// method the resource does not take (405, with Allow), a PUT without Content-Length (411), a
// Content-Length that is not 1 to 18 decimal digits (400) or over maxBody (413).
bool admitRequest(const httplib::Request& req, httplib::Response& res,
                  const std::function<bool(const std::string& channel)>& offers, std::size_t maxBody);
