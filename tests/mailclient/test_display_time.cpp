// Shown dates and times of service times.
#include "mailclient/engine/display_time.h"

#include <gtest/gtest.h>

using namespace cw::mail;

TEST(DisplayTime, ServiceTimesAsShown) {
    EXPECT_EQ(lastMessageText("978307200000"), "Last Msg: 10:00 01/01/2001");
    EXPECT_EQ(lastMessageText(""), "Last Msg: 00:00 29/12/1899");
    EXPECT_EQ(lastMessageText("12abc"), "Last Msg: 00:00 29/12/1899");
    EXPECT_EQ(lastMessageText("3600000"), "Last Msg: 01:00 30/12/1899");
    // Seconds are dropped, not rounded: 23:59:40 shown stays on its own minute and day.
    EXPECT_EQ(lastMessageText("978357580000"), "Last Msg: 23:59 01/01/2001");
    EXPECT_EQ(lastMessageText("978307229999"), "Last Msg: 10:00 01/01/2001");
}

TEST(DisplayTime, CalendarDatesAndBack) {
    EXPECT_EQ(dateTimeValue(1970, 1, 1), 25569.0);
    EXPECT_EQ(dateTimeValue(2001, 1, 1), 36892.0);
    const auto t = civilTime(36892.5);
    EXPECT_EQ(formatDate(t), "01/01/2001");
    EXPECT_EQ(formatClock(t), "12:00");
    EXPECT_EQ(formatDate(civilTime(1e300)), "30/12/1899");
}
