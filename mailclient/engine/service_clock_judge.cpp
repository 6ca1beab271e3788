/*
 * Implements ServiceClockJudge::judge. An answer that agrees with the last taken reading is taken
 * at once. Otherwise it either extends a pending run, which is taken once CONFIRM_SPAN_MS has
 * passed here, or it starts a new run. taken_, run_ and runBehind_ are the only state kept between
 * calls.
 */
#include "mailclient/engine/service_clock_judge.h"

namespace cw::mail {

namespace {

// Wide enough that no answer, however far off, overflows the arithmetic.
using Wide = __int128;

} // namespace

bool ServiceClockJudge::agreesWithTaken(std::int64_t serviceTime, std::int64_t here) const {
    const Wide t = serviceTime;
    if (!taken_)
        return t >= Wide{here} - FIRST_CONTACT_SPAN_MS && t <= Wide{here} + FIRST_CONTACT_SPAN_MS;
    Wide elapsed = Wide{here} - taken_->here;
    if (elapsed < 0)
        elapsed = 0; // this computer's clock was set back: the service's may not run ahead meanwhile
    // Worked example: taken at service 1,000,000 and here 500,000. An answer at here 510,000 is
    // accepted from 880,000 up to 1,130,010, which is 10,000 elapsed plus the 120,000 allowance
    // plus 10 of drift.
    return t >= Wide{taken_->service} - STEP_ALLOWANCE_MS &&
           t <= Wide{taken_->service} + elapsed + STEP_ALLOWANCE_MS + elapsed / 1000;
}

bool ServiceClockJudge::behindTaken(std::int64_t serviceTime, std::int64_t here) const {
    if (!taken_)
        return Wide{serviceTime} < Wide{here} - FIRST_CONTACT_SPAN_MS;
    return Wide{serviceTime} < Wide{taken_->service} - STEP_ALLOWANCE_MS;
}

bool ServiceClockJudge::fitsRun(std::int64_t serviceTime, std::int64_t here) const {
    const Wide elapsed = Wide{here} - run_->here;
    if (elapsed < 0)
        return false;
    const Wide t = serviceTime;
    const Wide first = run_->service;
    // A run behind the taken clock must advance with the time elapsed here, so its lower bound
    // rises. Other runs may stand still.
    const Wide lowest = runBehind_ ? first + elapsed - CONFIRM_SLACK_MS : first - CONFIRM_SLACK_MS;
    return t >= lowest && t <= first + elapsed + CONFIRM_SLACK_MS;
}

ClockVerdict ServiceClockJudge::judge(std::int64_t serviceTime, std::int64_t here) {
    if (agreesWithTaken(serviceTime, here)) {
        taken_ = Reading{serviceTime, here};
        run_.reset();
        return {true, false, serviceTime};
    }
    if (run_ && fitsRun(serviceTime, here)) {
        // It is too soon to confirm, so the run is kept unchanged rather than restarted, and its
        // first reading still dates it.
        if (Wide{here} - run_->here < CONFIRM_SPAN_MS)
            return {};
        const std::int64_t since = run_->service;
        taken_ = Reading{serviceTime, here};
        run_.reset();
        return {true, true, since};
    }
    // An answer that fits neither the taken clock nor the run replaces any run. A run is therefore
    // confirmed only by answers that keep agreeing with its first reading.
    run_ = Reading{serviceTime, here};
    runBehind_ = behindTaken(serviceTime, here);
    return {};
}

} // namespace cw::mail
