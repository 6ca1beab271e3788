// The search's walk over a channel: one "next message after" request after another from a start
// time, deciding which replies are listed. The walk ends when a reply carries no later time than
// the one asked for (the service's "nothing after this"), so a service that answers with an
// empty, stale or repeated time cannot keep it going; all time arithmetic is checked.
// Plain C++; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw::mail {

class SearchWalk {
  public:
    // A walk from start (decimal milliseconds) for sender and addressee ("*" any); nothing when
    // start is not a decimal time or start - 1 does not fit in 64 bits.
    static std::optional<SearchWalk> begin(std::string_view start, std::string sender, std::string addressee);

    // The time the next request asks after, as decimal text.
    std::string asked() const { return std::to_string(asked_); }
    bool finished() const { return finished_; }
    int failures() const { return failures_; }

    // A failed request: the same time is asked again, up to 5 failures in a row.
    void onFailure();

    // A message that cannot be read: the walk goes on after time when it is later than the
    // time asked for.
    void passOver(std::string_view time);

    // A reply: whether it is listed. The walk goes on only when its time is later than the time
    // asked for.
    bool onReply(std::string_view replyTime, std::string_view from, std::string_view to);

    static constexpr int MAX_FAILURES = 5;
    static constexpr std::int64_t BURST_MS = 60000;

  private:
    SearchWalk(std::int64_t start, std::string sender, std::string addressee);
    bool matches(std::string_view from, std::string_view to) const;

    std::int64_t start_;
    std::int64_t asked_;
    std::string sender_;
    std::string addressee_;
    std::string lastFrom_;
    int failures_ = 0;
    bool finished_ = false;
};

} // namespace cw::mail
