// libFuzzer target: the mail client's readers of a fetched message and of service times. The
// input is read whole as a stored body (the text shown of it, whether a reply carries it) and
// as a service time (its date-time values and the "Last Msg:" text); split at 0xFF bytes into a
// call, an addressee, a Morse part and a text, it is posted as the client posts it and the text
// a reader sees of that body must be the text keyed.
#include "common/textint.h"
#include "mailclient/engine/display_time.h"
#include "mailclient/engine/message_body.h"
#include "mailclient/engine/tags.h"
#include "mailclient/servicetime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

bool oneLineText(std::string_view text) {
    return text.find_first_of(std::string_view("\0\r\n\t", 4)) == std::string_view::npos;
}

// What a reader is shown of a keyed text: NUL bytes left out, line breaks and tabs as blanks.
std::string shownOf(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c != '\0')
            shown += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    }
    return shown;
}

std::vector<std::string_view> partsOf(std::string_view input) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t to = input.find('\xFF', from);
        parts.push_back(
            input.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
        if (to == std::string_view::npos)
            return parts;
        from = to + 1;
    }
}

void checkPostedBodies(std::string_view input) {
    std::vector<std::string_view> parts = partsOf(input);
    parts.resize(4);
    const std::string_view call = parts[0], to = parts[1], morse = parts[2], text = parts[3];
    const std::string single = cw::mail::singleBody(call, to, cw::mail::endedMorse(morse), text);
    const std::string split = cw::mail::splitTextBody(call, text);
    // A literal "&lt;" in a text reads back as "<": the one text that does not come back as keyed.
    if (text.find("&lt;") == std::string_view::npos) {
        check(cw::mail::readableText(single) == shownOf(text));
        check(cw::mail::readableText(split) == shownOf(text));
    }
    check(cw::mail::readableText(cw::mail::splitMorseBody(call, morse)).empty());
    const std::string reply = "<ms1970>" + std::string(to) + "</ms1970>" + single;
    check(cw::mail::replyHoldsBody(reply, single) &&
          cw::mail::replyHoldsBody(reply, split) == reply.ends_with(split));
    check(!cw::mail::replyHoldsBody(reply, ""));
}

void checkServiceTime(const std::string& text) {
    const auto time = cw::mail::readServiceTime(text);
    const auto general = cw::TextToInt64(text);
    // The client's strict reading takes a subset of what the general reader takes.
    check(!time || general == time);
    const double days = cw::SecondsToDateTime(text);
    check(general ? std::isfinite(days) : days == -1.0);
    const double shown = cw::MS1970ToDateTime2(text);
    check(std::isfinite(shown));
    const cw::mail::CivilTime t = cw::mail::civilTime(shown);
    check(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    check(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
    check(cw::mail::lastMessageText(text).starts_with("Last Msg: "));
    // A date-time value back to a search start gives a service time or nothing.
    const std::string start = cw::DateTimeToMS1970(cw::MS1970ToDateTime(text));
    check(start.empty() || cw::mail::readServiceTime(start));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    check(oneLineText(cw::mail::readableText(input)));
    check(cw::mail::replyHoldsBody(input, input) == !input.empty());
    checkPostedBodies(input);
    checkServiceTime(input);
    return 0;
}
