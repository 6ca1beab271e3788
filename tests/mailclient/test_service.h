// A mail service for tests that answers the four requests from a seeded list of messages, as
// the client relies on it: the channel list, the time, the first message after a time (or the
// time echoed), and a post stored with the next stamp. It serves through the fake HTTP client.
#pragma once

#include "platform/fake_http_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mail_testing {

class TestService {
  public:
    struct Message {
        std::int64_t time;
        std::string channel;
        std::string body;
    };

    std::int64_t now = 978307200000;  // 2001-01-01 00:00
    std::vector<Message> messages;
    std::string channels = "<channel>CQ</channel><channel>TEST</channel>";

    void add(std::int64_t time, const std::string& channel, const std::string& body) {
        messages.push_back({time, channel, body});
    }

    cw::HttpReply answer(const cw::FakeHttpClient::Request& r) {
        const std::string base = "http://127.0.0.1:8873/";
        if (r.url.rfind(base, 0) != 0)
            return {404, "not found"};
        const std::string path = r.url.substr(base.size());
        if (r.method == "GET" && path == "channels")
            return {200, channels};
        const std::size_t slash = path.find('/');
        if (slash == std::string::npos)
            return {404, "not found"};
        const std::string channel = path.substr(0, slash);
        const std::string rest = path.substr(slash + 1);
        if (r.method == "PUT" && rest.empty()) {
            messages.push_back({++now, channel, r.body});
            return {200, ""};
        }
        if (r.method == "GET" && rest == "time")
            return {200, "<ms1970>" + std::to_string(now) + "</ms1970>"};
        if (r.method == "GET" && rest.rfind("?ms1970=", 0) == 0) {
            const std::string asked = rest.substr(8);
            const std::int64_t after = std::stoll(asked);
            for (const Message& m : messages)
                if (m.channel == channel && m.time > after)
                    return {200, "<ms1970>" + std::to_string(m.time) + "</ms1970>" + m.body};
            return {200, "<ms1970>" + asked + "</ms1970>"};
        }
        return {405, "method not allowed"};
    }
};

} // namespace mail_testing
