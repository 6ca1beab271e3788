// Where a key's edges land on the station's clock when their events carry the window system's
// own stamps, read in time or together after a stall.
#include "platform/key_edges.h"

#include "platform/fake_clock.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

constexpr std::int64_t kMs = 1'000'000;

class KeyEdgeLogTest : public ::testing::Test {
  protected:
    // The event clock runs this far behind the station's; events come 1 ms after they happen.
    static constexpr std::uint64_t kEventBase = 7'000'000;

    // An event that happened at station time `at` ms, read when the clock stands where it does.
    void Note(bool down, std::uint32_t at) { log.note(down, kEventBase + (at - 100'000)); }
    // Reads an event that happened at `at` 1 ms later, as events are read when nothing holds
    // the program up.
    void NoteInTime(bool down, std::uint32_t at) {
        clock.set(at + 1);
        Note(down, at);
    }

    FakeClock clock{100'000};
    KeyEdgeLog log{clock};
};

TEST_F(KeyEdgeLogTest, EdgesReadTogetherAfterAStallKeepTheSpacingOfTheirStamps) {
    // Nothing learnt before: the freshest event of the batch tells the offset.
    clock.set(102'000);
    Note(true, 101'000);
    Note(false, 101'080);
    Note(true, 101'600);
    Note(false, 101'680);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_TRUE(edges[0].down);
    EXPECT_FALSE(edges[1].down);
    EXPECT_EQ(edges[1].ns - edges[0].ns, 80 * kMs);
    EXPECT_EQ(edges[2].ns - edges[1].ns, 520 * kMs);
    EXPECT_EQ(edges[3].ns - edges[2].ns, 80 * kMs);
    EXPECT_EQ(edges[3].ns, 102'000 * kMs) << "the freshest edge is placed where it was read";
    EXPECT_TRUE(log.take().empty());
}

TEST_F(KeyEdgeLogTest, AnEdgeReadLateIsPlacedByTheOffsetLearntFromEdgesReadInTime) {
    NoteInTime(true, 100'100);
    NoteInTime(false, 100'200);
    log.take();
    clock.set(100'550); // the press at 100'500 is read 50 ms late
    Note(true, 100'500);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].ns, 100'501 * kMs) << "its own time, plus the quickest delivery seen";
}

TEST_F(KeyEdgeLogTest, UnstampedEdgesArePlacedWhereTheyWereRead) {
    clock.set(100'300);
    log.note(true, 0);
    clock.set(100'350);
    log.note(false, 0);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].ns, 100'300 * kMs);
    EXPECT_EQ(edges[1].ns, 100'350 * kMs);
}

TEST_F(KeyEdgeLogTest, AnEdgeIsNeverPlacedAfterItsReadingNorBeforeTheEdgeBeforeIt) {
    NoteInTime(true, 100'100);
    NoteInTime(false, 100'200);
    log.take();
    // The event clock gained on the station's: by the offset learnt, this press would lie after
    // the moment it was read.
    clock.set(100'402);
    log.note(true, kEventBase + 405);
    // An unstamped release read before it in time order is not: it follows the press.
    clock.set(100'401);
    log.note(false, 0);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].ns, 100'402 * kMs);
    EXPECT_EQ(edges[1].ns, 100'402 * kMs);
}

TEST_F(KeyEdgeLogTest, StampsThatRunBackStartTheLearningAfresh) {
    NoteInTime(true, 100'100);
    NoteInTime(false, 100'200);
    log.take();
    // The event clock restarted near 0: the offset learnt before would place this press days
    // before it was read.
    clock.set(100'300);
    log.note(true, 50);
    clock.set(100'380);
    log.note(false, 130);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].ns, 100'300 * kMs);
    EXPECT_EQ(edges[1].ns, 100'380 * kMs);
}

TEST_F(KeyEdgeLogTest, TheOffsetFollowsTheEventsOfTheLastSpansOnly) {
    // A quick delivery learnt long ago is forgotten: a clock that drifted since would otherwise
    // place every edge too early.
    NoteInTime(true, 100'100);
    NoteInTime(false, 100'200);
    log.take();
    clock.set(160'010); // a minute later, every event reaches the program 10 ms after it happened
    Note(true, 160'000);
    clock.set(160'090);
    Note(false, 160'080);
    const std::vector<KeyEdge> edges = log.take();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].ns, 160'010 * kMs);
    EXPECT_EQ(edges[1].ns, 160'090 * kMs);
}

} // namespace
} // namespace cw
