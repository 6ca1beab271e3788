/*
 * Implements SearchWalk. begin checks the start time, and then each request's result goes to
 * onReply, onFailure or passOver. These move asked_ forward and set finished_, and asked() gives
 * the time for the next request.
 */
#include "mailclient/engine/search_walk.h"

#include "mailclient/engine/tags.h"

namespace cw::mail {

std::optional<SearchWalk> SearchWalk::begin(std::string_view start, std::string sender, std::string addressee) {
    const auto s = readServiceTime(start);
    std::int64_t before = 0;
    // The constructor computes start - 1 without a check, so begin refuses any start where that
    // subtraction would overflow.
    if (!s || __builtin_sub_overflow(*s, 1, &before))
        return std::nullopt;
    return SearchWalk(*s, std::move(sender), std::move(addressee));
}

SearchWalk::SearchWalk(std::int64_t start, std::string sender, std::string addressee)
    : start_(start), asked_(start - 1), sender_(std::move(sender)), addressee_(std::move(addressee)) {}

void SearchWalk::onFailure() {
    if (++failures_ >= MAX_FAILURES)
        finished_ = true;
}

void SearchWalk::passOver(std::string_view time) {
    const auto t = readServiceTime(time);
    if (t && *t > asked_) {
        asked_ = *t;
        failures_ = 0;
    }
}

bool SearchWalk::matches(std::string_view from, std::string_view to) const {
    if (sender_ != "*" && !sameCallIgnoringCase(from, sender_))
        return false;
    if (addressee_ != "*" && !sameCallIgnoringCase(to, addressee_))
        return false;
    return true;
}

bool SearchWalk::onReply(std::string_view replyTime, std::string_view from, std::string_view to) {
    failures_ = 0;
    const auto t = readServiceTime(replyTime);
    const std::int64_t askedFor = asked_;
    // An unreadable time, or one not after the time asked for, means the service has nothing more.
    // failures_ was reset first because the request itself got an answer.
    if (!t || *t <= askedFor) {
        finished_ = true;
        return false;
    }
    asked_ = *t;
    // A reply that does not match, or is not after start, still advances the walk. It also clears
    // lastFrom_, so the next match from the same sender is listed.
    if (*t <= start_ || !matches(from, to)) {
        lastFrom_.clear();
        return false;
    }
    std::int64_t sinceAsked = 0;
    // Replies from one sender within BURST_MS of the previous time are folded together. For
    // example, replies at 1000 and 30000 list only the first, while a third at 100000 is 70000
    // past 30000 and is listed again.
    const bool farApart = __builtin_sub_overflow(*t, askedFor, &sinceAsked) || sinceAsked > BURST_MS;
    const bool listed = lastFrom_ != from || farApart;
    lastFrom_ = std::string(from);
    return listed;
}

} // namespace cw::mail
