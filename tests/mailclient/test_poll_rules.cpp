// The tick's step choice, the poll interval and the meaning of a poll reply.
#include "mailclient/engine/poll_rules.h"

#include <gtest/gtest.h>

using namespace cw::mail;

// A false first flag gives Socket, and a false second flag gives Greeting. With both up, a set
// fourth flag gives Busy whatever the third; otherwise the third flag picks Poll over Channel.
TEST(PollRules, StepChoiceFollowsTheLinkFlags) {
    EXPECT_EQ(chooseTickStep(false, true, true, true), TickStep::Socket);
    EXPECT_EQ(chooseTickStep(true, false, true, true), TickStep::Greeting);
    EXPECT_EQ(chooseTickStep(true, true, false, false), TickStep::Channel);
    EXPECT_EQ(chooseTickStep(true, true, false, true), TickStep::Busy);
    EXPECT_EQ(chooseTickStep(true, true, true, true), TickStep::Busy);
    EXPECT_EQ(chooseTickStep(true, true, true, false), TickStep::Poll);
}

// true drops the position to 2 from anywhere. false adds one up to 60 and leaves a value already
// past 60 as it is, so the 55 steps from 5 end at 60.
TEST(PollRules, IntervalFallsToTwoAndGrowsToSixty) {
    EXPECT_EQ(nextPollPosition(5, true), 2);
    EXPECT_EQ(nextPollPosition(300, true), 2);
    EXPECT_EQ(nextPollPosition(5, false), 6);
    EXPECT_EQ(nextPollPosition(59, false), 60);
    EXPECT_EQ(nextPollPosition(60, false), 60);
    EXPECT_EQ(nextPollPosition(300, false), 300);
    int p = 5;
    for (int i = 0; i < 55; ++i)
        p = nextPollPosition(p, false);
    EXPECT_EQ(p, 60);
}

// Only status 200 with decimal digits between the tags gives the stamp; a missing, empty or mixed
// stamp gives none.
TEST(PollRules, ReplyTimeNeedsSuccessAndDecimal) {
    EXPECT_EQ(replyTime(200, "<ms1970>123</ms1970>"), "123");
    EXPECT_FALSE(replyTime(404, "<ms1970>123</ms1970>"));
    EXPECT_FALSE(replyTime(200, ""));
    EXPECT_FALSE(replyTime(200, "<ms1970></ms1970>"));
    EXPECT_FALSE(replyTime(200, "<ms1970>12x</ms1970>"));
}

TEST(PollRules, OnlyALaterStampIsNew) {
    const std::string msg = "<ms1970>2000</ms1970><msg><DE>B</DE></msg>";
    // 2000 is later than 1000, and sender B is not the own call A, so the reply is new, is
    // replayed and moves the time on.
    auto o = judgePoll(200, msg, "1000", "A");
    EXPECT_FALSE(o.failed);
    EXPECT_TRUE(o.isNew);
    EXPECT_TRUE(o.replay);
    EXPECT_EQ(o.lastTime, "2000");

    // Closing tags are not needed: an equal stamp is read but is not new.
    o = judgePoll(200, "<ms1970>1000", "1000", "A");
    EXPECT_FALSE(o.failed);
    EXPECT_FALSE(o.isNew);
    EXPECT_EQ(o.lastTime, "1000");

    o = judgePoll(200, "<ms1970>999<DE>B", "1000", "A");  // an older stamp never moves the time back
    EXPECT_FALSE(o.isNew);
    EXPECT_EQ(o.lastTime, "1000");
}

TEST(PollRules, ErrorPagesAndEmptyRepliesFailWithoutTouchingTheTime) {
    for (const auto& [status, body] : std::vector<std::pair<long, std::string>>{
             {500, "<ms1970>2000<DE>B"}, {200, ""}, {200, "<html>oops</html>"}}) {
        // An error status, an empty body and a page without a stamp each fail, replay nothing and
        // keep the time.
        const auto o = judgePoll(status, body, "1000", "A");
        EXPECT_TRUE(o.failed) << body;
        EXPECT_FALSE(o.replay);
        EXPECT_EQ(o.lastTime, "1000");
    }
    EXPECT_TRUE(judgePoll(200, "<ms1970>2000", "", "A").failed);  // never polls from no time
}

TEST(PollRules, OwnAndServerMessagesAreNewButNotReplayed) {
    // The own call and SERVER are not replayed. The sender comparison keeps letter case, so "a" is
    // replayed.
    EXPECT_FALSE(judgePoll(200, "<ms1970>2000<DE>A<", "1000", "A").replay);
    EXPECT_FALSE(judgePoll(200, "<ms1970>2000<DE>SERVER<", "1000", "A").replay);
    EXPECT_TRUE(judgePoll(200, "<ms1970>2000<DE>a<", "1000", "A").replay);
    EXPECT_TRUE(judgePoll(200, "<ms1970>2000<DE>a<", "1000", "A").isNew);
}
