// Which answers of the service's clock the client believes: a clock steadily ahead or behind is
// heard, a time that jumps against the earlier ones is refused.
#include "mailclient/engine/service_clock_judge.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace cw::mail;

namespace {

// A fixed time used as this computer's clock in most cases.
constexpr std::int64_t W = 1797163200000; // 2026-12-13 12:00 on this computer's clock
constexpr std::int64_t DAY = 86400000;
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
// The extreme cases use both ends of the range, for answers and for the time here, where a
// difference between them would not fit in 64 bits.
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// One call to the judge, in milliseconds: the service's answer, the clock here and whether the
// answer is taken. A since of 0 is left unchecked.
struct Answer {
    std::int64_t service;
    std::int64_t here;
    bool taken;
    std::int64_t since = 0; // checked when taken
};

struct Case {
    const char* name;
    std::vector<Answer> answers;
};

// Each list runs in order on a fresh judge. A run two days off is taken once it has held for 15000
// ms here, but not after 10000, and a run that jumps again starts its 15000 over. The verdict that
// first takes a run gives the run's first answer as since; later verdicts give their own answer. A
// step back of STEP_ALLOWANCE_MS from the last taken time is taken and one ms more is not. Going
// ahead, 10000 ms elapsed allows STEP_ALLOWANCE_MS plus 10 more, a thousandth of the elapsed time.
const Case cases[] = {
    {"true clock", {{W, W, true, W}, {W + 5000, W + 5000, true, W + 5000}}},
    {"a day off this computer at first contact is taken at once",
     {{W + DAY, W, true, W + DAY}, {W - DAY + 10, W + 10, false}}},
    {"store two days ahead standing still is heard after the confirmation span",
     {{W + 2 * DAY, W, false},
      {W + 2 * DAY, W + 5000, false},
      {W + 2 * DAY, W + 15000, true, W + 2 * DAY},
      {W + 2 * DAY, W + 600000, true, W + 2 * DAY},
      {W + 2 * DAY + 1, W + 3600000, true, W + 2 * DAY + 1}}},
    {"clock running two days ahead",
     {{W + 2 * DAY, W, false}, {W + 2 * DAY + 15000, W + 15000, true, W + 2 * DAY}}},
    {"clock running steadily three days behind",
     {{W - 3 * DAY, W, false},
      {W - 3 * DAY + 5000, W + 5000, false},
      {W - 3 * DAY + 15000, W + 15000, true, W - 3 * DAY},
      {W - 3 * DAY + 80000, W + 80000, true, W - 3 * DAY + 80000}}},
    {"zero standing still at first contact is never taken, the true time then is",
     {{0, W, false},
      {0, W + 5000, false},
      {0, W + 20000, false},
      {0, W + 35000, false},
      {W + 40000, W + 40000, true, W + 40000}}},
    {"single far-future answer among true ones",
     {{W, W, true, W}, {W + 2 * DAY, W + 5000, false}, {W + 10000, W + 10000, true, W + 10000}}},
    {"several far-future answers in a row within the span, then true",
     {{W, W, true, W},
      {W + 2 * DAY, W + 1000, false},
      {W + 2 * DAY, W + 6000, false},
      {W + 2 * DAY, W + 11000, false},
      {W + 16000, W + 16000, true, W + 16000}}},
    {"far-off answers alternating with true ones are never taken",
     {{W, W, true, W},
      {W + 2 * DAY, W + 5000, false},
      {W + 10000, W + 10000, true, W + 10000},
      {W + 2 * DAY + 15000, W + 20000, false},
      {W + 25000, W + 25000, true, W + 25000},
      {W + 2 * DAY + 30000, W + 40000, false}}},
    {"far-past answer among true ones",
     {{W, W, true, W}, {0, W + 5000, false}, {W + 10000, W + 10000, true, W + 10000}}},
    {"far past standing still after true ones is never taken",
     {{W, W, true, W},
      {W - 3 * DAY, W + 5000, false},
      {W - 3 * DAY, W + 25000, false},
      {W - 3 * DAY, W + 60000, false}}},
    {"clock set back three days for good is taken once it runs",
     {{W, W, true, W},
      {W - 3 * DAY + 5000, W + 5000, false},
      {W - 3 * DAY + 20000, W + 20000, true, W - 3 * DAY + 5000}}},
    {"steps back within the allowance are the same clock",
     {{W, W, true, W},
      {W - 5000, W + 1000, true, W - 5000},
      {W - 65000, W + 2000, true, W - 65000},
      {W - 65000 - STEP_ALLOWANCE_MS - 1, W + 3000, false}}},
    {"running ahead faster than the time elapsed here",
     {{W, W, true, W},
      {W + 10000 + STEP_ALLOWANCE_MS + 10 + 1, W + 10000, false},
      {W + 10000 + STEP_ALLOWANCE_MS + 10, W + 10000, true}}},
    {"a day's drift between two clocks",
     {{W, W, true, W}, {W + DAY + STEP_ALLOWANCE_MS + DAY / 1000, W + DAY, true}}},
    {"a run that jumps again starts over",
     {{W + 2 * DAY, W, false}, {W + 5 * DAY, W + 15000, false}, {W + 5 * DAY, W + 30000, true, W + 5 * DAY}}},
    {"this computer's clock set back",
     {{W, W, true, W}, {W + STEP_ALLOWANCE_MS, W - 3600000, true}, {W + 2 * DAY, W - 3600000, false}}},
    {"extreme answers",
     {{MAX, W, false},
      {MAX, W + 20000, true, MAX},
      {MIN, W + 25000, false},
      {MIN, W + 45000, false},
      {MAX, W + 50000, true, MAX}}},
    {"extreme times here", {{MIN, MIN, true, MIN}, {MAX, MAX, true, MAX}, {MIN, MAX, false}}},
};

} // namespace

// The two SCOPED_TRACEs name the case and the answer index in any failure.
TEST(ServiceClockJudge, TakesSteadyClocksAndRefusesJumps) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceClockJudge judge;
        // A refused answer does not stop the list; the next answer at the same time here can still
        // be taken.
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            SCOPED_TRACE(i);
            const Answer& a = c.answers[i];
            // The judge keeps state between calls, so each verdict depends on every earlier answer
            // of the list.
            const ClockVerdict v = judge.judge(a.service, a.here);
            EXPECT_EQ(v.taken, a.taken);
            if (a.taken && a.since != 0) {
                EXPECT_EQ(v.since, a.since);
            }
        }
    }
}

// jumped is set on the verdict that first takes the far-off run, and not on the next answer of
// that run.
TEST(ServiceClockJudge, ATimeTakenAfterAJumpSaysSo) {
    ServiceClockJudge judge;
    EXPECT_FALSE(judge.judge(W, W).jumped);
    EXPECT_FALSE(judge.judge(W + 2 * DAY, W + 1000).taken);
    const ClockVerdict v = judge.judge(W + 2 * DAY, W + 16000);
    EXPECT_TRUE(v.taken);
    EXPECT_TRUE(v.jumped);
    EXPECT_FALSE(judge.judge(W + 2 * DAY + 1000, W + 17000).jumped);
}
