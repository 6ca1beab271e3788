/*
 * Holds pure decision helpers for the mail client's timer. chooseTickStep ranks the connection
 * states, and nextPollPosition walks the poll interval. judgePoll uses replyTime and
 * readServiceTime to decide whether a poll found a new message and whether to replay it.
 */
#include "mailclient/engine/poll_rules.h"

#include "common/cwconst.h"
#include "mailclient/engine/tags.h"

namespace cw::mail {

TickStep chooseTickStep(bool cwConnected, bool dataReady, bool ovConnected, bool httpBusy) {
    if (!cwConnected)
        return TickStep::Socket;
    if (!dataReady)
        return TickStep::Greeting;
    // The channel step waits while an HTTP request is in flight. A busy client with no channel
    // falls through to Busy.
    if (!ovConnected && !httpBusy)
        return TickStep::Channel;
    if (httpBusy)
        return TickStep::Busy;
    return TickStep::Poll;
}

int nextPollPosition(int position, bool somethingNew) {
    if (somethingNew)
        return MINPOLL;
    // For example, 59 becomes 60, and 60 or any higher position stays as it is.
    return position < MAXPOLL ? position + 1 : position;
}

bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

std::optional<std::string> replyTime(long status, std::string_view body) {
    if (!isSuccessStatus(status))
        return std::nullopt;
    std::string t = GetXMLData(XML_MS1970, body);
    if (!readServiceTime(t))
        return std::nullopt;
    return t;
}

bool laterTime(std::string_view a, std::string_view b) {
    const auto x = readServiceTime(a);
    const auto y = readServiceTime(b);
    return x && y && *x > *y;
}

bool laterByMoreThanADay(std::string_view a, std::string_view b) {
    constexpr std::int64_t DAY_MS = 86400000;
    const auto x = readServiceTime(a);
    const auto y = readServiceTime(b);
    std::int64_t apart = 0;
    if (!x || !y)
        return false;
    // A difference that overflows int64 is far beyond a day, so only the sign of the comparison
    // decides.
    return __builtin_sub_overflow(*x, *y, &apart) ? *x > *y : apart > DAY_MS;
}

PollOutcome judgePoll(long status, std::string_view body, const std::string& mtime, std::string_view ownCall) {
    PollOutcome out;
    out.lastTime = mtime;
    const auto t = replyTime(status, body);
    const auto asked = readServiceTime(mtime);
    // Without both times, failed stays true and lastTime keeps mtime, so the next poll asks from
    // the same time.
    if (!t || !asked)
        return out;
    out.failed = false;
    // t already passed readServiceTime inside replyTime, so this dereference cannot meet an empty
    // optional.
    out.isNew = *readServiceTime(*t) > *asked;
    if (!out.isNew)
        return out;
    out.lastTime = *t;
    const std::string from = GetXMLData(XML_DE, body);
    out.replay = from != ownCall && from != "SERVER";
    return out;
}

} // namespace cw::mail
