// libFuzzer target: a request the mail service takes, from the bytes a connection sends to the
// handler that answers it, as the request gate passes it on: the head found and read with the
// service's admission, the body received to the length the head names (bytes that have not
// arrived yet come as "x"), the request read again with its body by the HTTP library, its path
// read into a resource and channel, and the service time asked for read as a number.
#include "tools/mailservice/head_reader.h"
#include "tools/mailservice/request_head.h"
#include "tools/mailservice/request_route.h"
#include "tools/mailservice/request_server.h"
#include "tools/mailservice/service_time_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t MaxBody = 1000;
const Peer Client{"127.0.0.1", 40000};

void check(bool holds) {
    if (!holds)
        std::abort();
}

bool offered(const std::string& channel) {
    return channel == "CQ" || channel == "Net 2";
}

// The path a target was read from.
std::string pathOf(const Target& target) {
    switch (target.resource) {
    case Resource::ChannelList:
        return "/channels";
    case Resource::Time:
        return "/" + target.channel + "/time";
    case Resource::Messages:
        return "/" + target.channel + "/";
    case Resource::Unknown:
        break;
    }
    return {};
}

// A service time is an optional "-" and decimal digits; the value they spell.
void checkServiceTime(const std::string& asked) {
    const std::optional<std::int64_t> time = parseServiceTimeText(asked);
    if (!time)
        return;
    std::string_view digits(asked);
    const bool negative = digits.starts_with('-');
    digits.remove_prefix(negative ? 1 : 0);
    check(!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos);
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    check(std::to_string(*time) == (negative && digits != "0" ? "-" : "") + std::string(digits));
}

// What the handler was given.
struct Routed {
    int calls = 0;
    std::string method;
    std::string body;
    Target target;
};

void route(Routed& routed, const httplib::Request& req, httplib::Response& res) {
    ++routed.calls;
    routed.method = req.method;
    routed.body = req.body;
    routed.target = targetOf(req.path);
    check(pathOf(routed.target) == req.path);
    if (routed.target.resource == Resource::Messages && req.method != "PUT")
        checkServiceTime(req.get_param_value("ms1970"));
    res.set_content("<ms1970>1</ms1970>", TextType);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    checkServiceTime(std::string(received));
    const std::optional<std::size_t> length = requestHeadLength(received);
    if (!length)
        return 0;
    const std::string head = withCrlfLineEnds(received.substr(0, *length));
    HeadReader reader([](const httplib::Request& req, httplib::Response& res) {
        return admitRequest(req, res, offered, MaxBody);
    });
    const HeadVerdict verdict = reader.read(head, Client);
    if (!verdict.taken)
        return 0;
    check(verdict.bodyLength <= MaxBody);
    std::string body(received.substr(*length, verdict.bodyLength));
    body.resize(verdict.bodyLength, 'x');

    RequestServer server;
    server.set_payload_max_length(MaxBody);
    Routed routed;
    const auto handler = [&routed](const httplib::Request& req, httplib::Response& res) {
        route(routed, req, res);
    };
    server.Get(".*", handler);
    server.Put(".*", handler);
    const std::string reply = server.answer({-1, Client, verdict.what, head + body});

    // A request taken at its head reaches a handler once, with its resource, its channel and
    // every byte of its body.
    check(routed.calls == 1);
    check(routed.target.resource != Resource::Unknown);
    check(routed.target.resource == Resource::ChannelList || offered(routed.target.channel));
    check(routed.method != "PUT" || (routed.target.resource == Resource::Messages && routed.body == body));
    check(reply.starts_with("HTTP/1.1 200 "));
    return 0;
}
