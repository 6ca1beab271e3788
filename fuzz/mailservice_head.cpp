// libFuzzer target: the mail service's request-head reader, fed as the request gate feeds it. The
// input is the bytes a connection has sent: where the head ends (found whole and as the bytes
// trickle in), its CR LF form, the printable first line for report lines, and the verdict of the
// HTTP library's parser with the admission rules.
#include "tools/mailservice/head_reader.h"
#include "tools/mailservice/request_head.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

bool printable(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

// The head's end as the gate finds it: searched again after every `step` bytes, from where the
// last search stopped.
std::optional<std::size_t> lengthWhileReceiving(std::string_view received, std::size_t step) {
    for (std::size_t had = 0; had < received.size();) {
        const std::size_t has = std::min(received.size(), had + step);
        if (const auto length = requestHeadLength(received.substr(0, has), had < 2 ? 0 : had - 2))
            return length;
        had = has;
    }
    return std::nullopt;
}

std::string withoutCrBeforeLf(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain += text[i];
    }
    return plain;
}

void checkCrlfForm(std::string_view head, std::string_view body) {
    const std::string lines = withCrlfLineEnds(head);
    std::size_t bareLfs = 0;
    for (std::size_t i = 0; i < head.size(); ++i)
        bareLfs += head[i] == '\n' && (i == 0 || head[i - 1] != '\r');
    check(lines.size() == head.size() + bareLfs);
    for (std::size_t i = 0; i < lines.size(); ++i)
        check(lines[i] != '\n' || (i > 0 && lines[i - 1] == '\r'));
    check(withoutCrBeforeLf(lines) == withoutCrBeforeLf(head));
    // The head still ends where it did, so the bytes after it stay the body.
    check(requestHeadLength(lines + std::string(body)) == lines.size());
}

// Undoes the \xHH escapes; nothing when an escape is malformed.
std::optional<std::string> unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        unsigned value = 0;
        if (text.substr(i + 1, 1) != "x" || i + 4 > text.size() ||
            std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16).ptr != text.data() + i + 4)
            return std::nullopt;
        bytes += static_cast<char>(value);
        i += 3;
    }
    return bytes;
}

void checkFirstLine(std::string_view received, std::size_t limit) {
    const std::string text = printableFirstLine(received, limit);
    check(printable(text));
    std::string_view line = received.substr(0, received.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() <= limit) {
        check(unescaped(text) == std::string(line));
    } else {
        const std::string tail = "... (" + std::to_string(line.size()) + " bytes)";
        check(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
        check(unescaped(text.substr(0, text.size() - tail.size())) == std::string(line.substr(0, limit)));
    }
}

// Takes every request but those whose target names "refuse", and remembers the Content-Length the
// last one came with.
struct Admission {
    std::optional<std::string> contentLength;
    bool operator()(const httplib::Request& req, httplib::Response& res) {
        contentLength.reset();
        if (req.has_header("Content-Length"))
            contentLength = req.get_header_value("Content-Length");
        if (req.target.find("refuse") == std::string::npos)
            return true;
        res.status = 404;
        res.set_content("Not Found\n", "text/plain");
        return false;
    }
};

bool sameVerdict(const HeadVerdict& a, const HeadVerdict& b) {
    return a.taken == b.taken && a.bodyLength == b.bodyLength && a.interim == b.interim &&
           a.reply == b.reply && a.status == b.status && a.what == b.what && a.why == b.why;
}

void checkVerdict(const HeadVerdict& verdict, const Admission& admission) {
    check(printable(verdict.what));
    if (verdict.taken) {
        check(verdict.reply.empty() && verdict.status == 0 && verdict.why.empty());
        check(verdict.interim.empty() ||
              (verdict.interim.rfind("HTTP/1.1 100 ", 0) == 0 && verdict.interim.size() > 4 &&
               verdict.interim.find("\r\n\r\n") == verdict.interim.size() - 4));
        std::size_t length = 0;
        if (admission.contentLength) {
            const std::string& text = *admission.contentLength;
            check(std::from_chars(text.data(), text.data() + text.size(), length).ptr ==
                  text.data() + text.size());
        }
        check(verdict.bodyLength == length);
        return;
    }
    check(verdict.interim.empty() && verdict.bodyLength == 0);
    check(verdict.status >= 400 && verdict.status < 600);
    check(verdict.reply.rfind("HTTP/1.1 " + std::to_string(verdict.status) + " ", 0) == 0);
    check(verdict.reply.find("\r\n\r\n") != std::string::npos);
    check(!verdict.why.empty() && verdict.why.find('\n') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    checkFirstLine(received, 100);
    checkFirstLine(received, 7);

    const std::optional<std::size_t> length = requestHeadLength(received);
    check(!length || (*length >= 1 && *length <= size && received[*length - 1] == '\n'));
    for (const std::size_t step : {1, 2, 5, 64})
        check(lengthWhileReceiving(received, step) == length);
    if (!length)
        return 0;

    checkCrlfForm(received.substr(0, *length), received.substr(*length));
    const std::string head = withCrlfLineEnds(received.substr(0, *length));
    const Peer peer{"127.0.0.1", 40000};
    Admission admission;
    HeadReader reader(
        [&admission](const httplib::Request& req, httplib::Response& res) { return admission(req, res); });
    const HeadVerdict verdict = reader.read(head, peer);
    checkVerdict(verdict, admission);

    // A reader that has read another head before gives the same verdict.
    Admission otherAdmission;
    HeadReader used([&otherAdmission](const httplib::Request& req, httplib::Response& res) {
        return otherAdmission(req, res);
    });
    used.read("PUT /CQ/ HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", peer);
    used.read("GET /refuse HTTP/1.0\r\n\r\n", peer);
    check(sameVerdict(used.read(head, peer), verdict));
    return 0;
}
