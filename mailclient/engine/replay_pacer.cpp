#include "mailclient/engine/replay_pacer.h"

#include "platform/clock.h"

namespace cw::mail {

unsigned ReplayPacer::waitMs(std::uint32_t now) const {
    if (!lastSent_)
        return 0;
    const std::int32_t since = ClockElapsed(*lastSent_, now);
    // A reading before the last send can only come from a counter that wrapped: nothing to wait.
    if (since < 0 || since >= static_cast<std::int32_t>(REPLAY_GAP_MS))
        return 0;
    return REPLAY_GAP_MS - static_cast<unsigned>(since);
}

std::optional<ReplayItem> ReplayPacer::takeDue(std::uint32_t now) {
    if (queue_.empty() || waitMs(now) > 0)
        return std::nullopt;
    ReplayItem item = std::move(queue_.front());
    queue_.pop_front();
    lastSent_ = now;
    return item;
}

} // namespace cw::mail
