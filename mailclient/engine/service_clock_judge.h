// Which answers of the mail service's clock the client believes. The service's clock may run
// steadily ahead of or behind this computer's by any amount, and a store that never hands out a
// time twice may stand still for a while after its clock was once ahead; what is refused is a time
// that jumps against the times the same service gave before:
// - the first answer is taken at once when it lies within a day of this computer's clock;
// - later answers are taken when they go back no more than STEP_ALLOWANCE_MS from the last one
//   taken and run ahead of it by no more than the time elapsed here, STEP_ALLOWANCE_MS and one
//   part in a thousand of that time (the drift of two clocks);
// - a refused answer starts a run; an answer at least CONFIRM_SPAN_MS later here that agrees with
//   the run's first (ahead of it by no more than the time elapsed, back by no more than
//   CONFIRM_SLACK_MS) confirms the new clock, which is then taken. A run behind the last time
//   taken (or, before any, behind this computer's clock by more than a day) must also keep pace
//   with the time elapsed here: a clock that stands still far in the past is no clock.
// An answer taken ends any run, so far-off answers that alternate with true ones are never taken.
// Plain C++; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace cw::mail {

// How far the service's clock may step back (or ahead) and still be the same clock; the search
// for a post whose answer was lost reads this far past the service's time.
inline constexpr std::int64_t STEP_ALLOWANCE_MS = 120000;
inline constexpr std::int64_t FIRST_CONTACT_SPAN_MS = 86400000;
inline constexpr std::int64_t CONFIRM_SPAN_MS = 15000;
inline constexpr std::int64_t CONFIRM_SLACK_MS = 5000;

struct ClockVerdict {
    bool taken = false;
    // Taken after a jump: the new clock was confirmed, not agreed with at once.
    bool jumped = false;
    // The earliest time of the new clock: the answer itself, or the first answer of the run it
    // confirmed.
    std::int64_t since = 0;
};

class ServiceClockJudge {
  public:
    // serviceTime: the service's answer; here: this computer's clock when it came, both in
    // milliseconds since 1970.
    ClockVerdict judge(std::int64_t serviceTime, std::int64_t here);

  private:
    struct Reading {
        std::int64_t service;
        std::int64_t here;
    };
    bool agreesWithTaken(std::int64_t serviceTime, std::int64_t here) const;
    bool behindTaken(std::int64_t serviceTime, std::int64_t here) const;
    // Whether the answer may belong to the run; with enough time elapsed it confirms it.
    bool fitsRun(std::int64_t serviceTime, std::int64_t here) const;

    std::optional<Reading> taken_;
    std::optional<Reading> run_;
    bool runBehind_ = false;
};

} // namespace cw::mail
