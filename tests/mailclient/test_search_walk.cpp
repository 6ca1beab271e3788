// The search walk's listing rules and its end.
#include "mailclient/engine/search_walk.h"

#include <gtest/gtest.h>

using namespace cw::mail;

namespace {

SearchWalk walk(const char* start, const char* sender = "*", const char* to = "*") {
    auto w = SearchWalk::begin(start, sender, to);
    EXPECT_TRUE(w);
    return *w;
}

} // namespace

TEST(SearchWalk, StartsJustBeforeTheStartAndEndsOnTheEcho) {
    auto w = walk("1000");
    // The walk asks one below the start, so a message stamped exactly at the start is still
    // fetched.
    EXPECT_EQ(w.asked(), "999");
    EXPECT_FALSE(w.onReply("1000", "A", "CQ"));  // exactly the start: fetched, not listed
    EXPECT_FALSE(w.finished());
    // onReply tells whether to list the message. The asked time then moves to the reply's stamp,
    // and an echo of it with no sender ends the walk.
    EXPECT_TRUE(w.onReply("5000", "A", "CQ"));
    EXPECT_EQ(w.asked(), "5000");
    EXPECT_FALSE(w.onReply("5000", "", ""));
    EXPECT_TRUE(w.finished());
}

TEST(SearchWalk, EmptyOrEarlierTimesEndTheWalk) {
    // A reply that is empty, not decimal or not later than the asked 999 ends the walk.
    for (const char* reply : {"", "abc", "998", "999"}) {
        auto w = walk("1000");
        EXPECT_FALSE(w.onReply(reply, "A", "CQ"));
        EXPECT_TRUE(w.finished()) << reply;
    }
}

TEST(SearchWalk, BurstsOfOneSenderListOnce) {
    auto w = walk("0");
    EXPECT_TRUE(w.onReply("100000", "A", "CQ"));
    // After the first reply the asked time is 100000, so the same sender at 160000 is held back.
    // At 220001, which is 60001 after 160000, it is listed again, and another sender is listed at
    // once.
    EXPECT_FALSE(w.onReply("160000", "A", "CQ"));  // 60000 after the asked time
    EXPECT_TRUE(w.onReply("220001", "A", "CQ"));   // 60001 after
    EXPECT_TRUE(w.onReply("220002", "B", "CQ"));
}

TEST(SearchWalk, NonMatchingMessageClearsTheBurst) {
    auto w = walk("0", "a");
    EXPECT_TRUE(w.onReply("100", "A", "CQ"));  // criteria ignore letter case
    // B fails the criteria, is not listed and clears the burst, so A is listed again only 200
    // later.
    EXPECT_FALSE(w.onReply("200", "B", "CQ"));
    EXPECT_TRUE(w.onReply("300", "A", "CQ"));
    auto t = walk("0", "*", "cq");
    EXPECT_TRUE(t.onReply("100", "A", "CQ"));
    EXPECT_FALSE(t.onReply("200", "B", "B1"));
}

TEST(SearchWalk, FiveFailuresInARowEndIt) {
    auto w = walk("1000");
    for (int i = 0; i < 4; ++i)
        w.onFailure();
    EXPECT_FALSE(w.finished());
    EXPECT_TRUE(w.onReply("2000", "A", "CQ"));
    // A reply resets the count, so only five failures in a row end the walk.
    EXPECT_EQ(w.failures(), 0);
    for (int i = 0; i < 5; ++i)
        w.onFailure();
    EXPECT_TRUE(w.finished());
}

TEST(SearchWalk, ArithmeticNeverOverflows) {
    // The lowest 64-bit value is refused because the first ask, one below it, could not be held;
    // non-decimal text is refused too. From one above it, the walk asks the lowest value.
    EXPECT_FALSE(SearchWalk::begin("-9223372036854775808", "*", "*"));
    EXPECT_FALSE(SearchWalk::begin("12x", "*", "*"));
    auto w = walk("-9223372036854775807");
    EXPECT_TRUE(w.onReply("9223372036854775807", "A", "CQ"));
    EXPECT_FALSE(w.onReply("9223372036854775807", "A", "CQ"));
    EXPECT_TRUE(w.finished());
}
