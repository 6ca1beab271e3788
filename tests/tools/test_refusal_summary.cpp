// Summing up repeated refusals, with a clock the test steps: the first of a kind in full, then
// at most one line a second for each address and reason, and every refusal in some count.
#include "tools/mailservice/refusal_summary.h"

#include "refusal_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Clock = RefusalSummary::Clock;

class RefusalSummaryTest : public ::testing::Test {
  protected:
    void refuse(const std::string& address, const std::string& reason) {
        summary.report(address, "dropped", reason, "dropped connection from " + address + ":4000: " + reason,
                       now);
    }
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    Clock::time_point now{};
    std::vector<std::string> lines;
    RefusalSummary summary{[this](const std::string& line) { lines.push_back(line); }};
};

} // namespace

TEST_F(RefusalSummaryTest, RepeatsWithinASecondGoOutAsOneCountedLine) {
    refuse("127.0.0.1", "more than 1000 connections held");
    EXPECT_THAT(taken(),
                ElementsAre("dropped connection from 127.0.0.1:4000: more than 1000 connections held"));
    for (int i = 0; i < 500; ++i) {
        now += 1ms;
        refuse("127.0.0.1", "more than 1000 connections held");
    }
    EXPECT_THAT(taken(), IsEmpty());
    EXPECT_EQ(summary.flushDue(now), Clock::time_point{} + 1s);

    now = Clock::time_point{} + 1s;
    EXPECT_EQ(summary.flushDue(now), Clock::time_point{} + 2s);
    EXPECT_THAT(
        taken(),
        ElementsAre("dropped 500 more from 127.0.0.1 in the last 1.0 s: more than 1000 connections held"));

    // A second with one more refusal: its count comes a second after the last line.
    now += 300ms;
    refuse("127.0.0.1", "more than 1000 connections held");
    now += 699ms;
    summary.flushDue(now);
    EXPECT_THAT(taken(), IsEmpty());
    now += 1ms;
    summary.flushDue(now);
    EXPECT_THAT(
        taken(),
        ElementsAre("dropped 1 more from 127.0.0.1 in the last 1.0 s: more than 1000 connections held"));

    // A quiet second closes the tally: the next refusal is shown in full again.
    now += 1s;
    EXPECT_EQ(summary.flushDue(now), std::nullopt);
    EXPECT_THAT(taken(), IsEmpty());
    refuse("127.0.0.1", "more than 1000 connections held");
    EXPECT_THAT(taken(),
                ElementsAre("dropped connection from 127.0.0.1:4000: more than 1000 connections held"));
}

TEST_F(RefusalSummaryTest, AddressesAndReasonsAreCountedApartAndNumbersDoNotCount) {
    refuse("127.0.0.1", "body not complete within 15 s (3 of 100 bytes)");
    refuse("127.0.0.1", "body not complete within 15 s (7 of 20000 bytes)");
    refuse("127.0.0.1", "no request within 5 s");
    refuse("127.0.0.2", "body not complete within 15 s (3 of 100 bytes)");
    refuse("::1", "no request within 5 s");
    refuse("::1", "no request within 5 s");
    EXPECT_THAT(
        taken(),
        ElementsAre("dropped connection from 127.0.0.1:4000: body not complete within 15 s (3 of 100 bytes)",
                    "dropped connection from 127.0.0.1:4000: no request within 5 s",
                    "dropped connection from 127.0.0.2:4000: body not complete within 15 s (3 of 100 bytes)",
                    "dropped connection from ::1:4000: no request within 5 s"));
    now += 2500ms;
    summary.flushDue(now);
    EXPECT_THAT(
        taken(),
        ::testing::UnorderedElementsAre(
            "dropped 1 more from 127.0.0.1 in the last 2.5 s: body not complete within 15 s (3 of 100 bytes)",
            "dropped 1 more from ::1 in the last 2.5 s: no request within 5 s"));
}

TEST_F(RefusalSummaryTest, AFloodLeavesFewLinesAndLosesNoRefusalFromTheCounts) {
    // Three addresses, two reasons, refusals at uneven steps over 20 s, the clock looked at only
    // when a refusal comes (as under a flood) or by the flush the gate waits for.
    const std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.3", "10.1.2.3"};
    const std::vector<std::string> reasons = {"more than 1000 connections held", "no request within 5 s"};
    std::size_t refused = 0;
    std::size_t step = 0;
    while (now < Clock::time_point{} + 20s) {
        ++step;
        now += std::chrono::microseconds(137 + step * 7919 % 900);
        refuse(addresses[step % addresses.size()], reasons[step * 31 % 7 % reasons.size()]);
        ++refused;
        if (step % 5000 == 0)
            summary.flushDue(now);
    }
    summary.flushAll(now);
    const auto written = taken();
    std::size_t counted = 0;
    for (const auto& line : written)
        counted += refusalsIn(line);
    EXPECT_EQ(counted, refused);
    EXPECT_GT(refused, 30000u);
    // For each of the six kinds: its first line, a line a second, and the last count.
    EXPECT_LE(written.size(), 6u * 22u);

    summary.flushAll(now);
    EXPECT_THAT(taken(), IsEmpty());
}
