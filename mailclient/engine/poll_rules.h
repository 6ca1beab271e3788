// The mail client's timer decisions: which step a tick runs, how the poll interval follows the
// traffic, and what a poll reply means. A service time counts only as a decimal "<ms1970>" of a
// 2xx reply, and a message is new only when its time is later than the last one seen, so an
// error page, an empty reply or an older stamp can never make the client replay the channel's
// history. Plain C++; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::mail {

// Poll interval bounds of the automatic adjustment, in seconds.
inline constexpr int MINPOLL = 2;
inline constexpr int MAXPOLL = 60;

enum class TickStep { Socket, Greeting, Channel, Busy, Poll };

TickStep chooseTickStep(bool cwConnected, bool dataReady, bool ovConnected, bool httpBusy);

// The poll track bar's next position: MINPOLL after something new; otherwise one more, up to
// MAXPOLL, and a position at or above MAXPOLL stays.
int nextPollPosition(int position, bool somethingNew);

bool isSuccessStatus(long status);

// The "<ms1970>" text of a reply that counts: a 2xx status and a decimal time.
std::optional<std::string> replyTime(long status, std::string_view body);

// The bytes asked for when only the time at the head of a reply is wanted.
inline constexpr int REPLY_HEAD_BYTES = 1024;

// Whether the service time text a is later than b (both decimal; false when either is not).
bool laterTime(std::string_view a, std::string_view b);
// Whether the service time text a is later than b by more than a day.
bool laterByMoreThanADay(std::string_view a, std::string_view b);

struct PollOutcome {
    bool failed = true;       // no usable reply: the poll is retried from the same time
    bool isNew = false;       // a message later than the last one seen
    bool replay = false;      // new, and from neither this station nor "SERVER"
    std::string lastTime;     // the last message time seen after this poll
};

// mtime is the time the poll asked from; ownCall the station's call sign (exact comparisons).
PollOutcome judgePoll(long status, std::string_view body, const std::string& mtime, std::string_view ownCall);

} // namespace cw::mail
