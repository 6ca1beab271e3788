// The station list: its rows (engine) and the window's three columns that show them as one list.
#include "station/engine/station_rows.h"

#include "pad_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

namespace {

using cw::StationRows;

std::vector<std::string> Calls(const StationRows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows.Rows())
        out.push_back(r.callsign);
    return out;
}

TEST(StationRowsTest, CallSignsDifferingInCaseAreTwoRowsThatKeepTheirOwnData) {
    StationRows rows;
    rows.AddActivity("w1aw", "QRV", 0, "12:00");
    rows.AddActivity("W1AW", "QRL", 10, "12:01");
    rows.AddCallsign("K2XY", 20, "12:02");
    rows.AddActivity("w1aw", "TXing", 30, "12:03");
    EXPECT_EQ(Calls(rows), (std::vector<std::string>{"K2XY", "W1AW", "w1aw"}));
    EXPECT_EQ(rows.Rows()[1].activity, "QRL");
    EXPECT_EQ(rows.Rows()[1].shownTime, "12:01");
    EXPECT_EQ(rows.Rows()[2].activity, "TXing");
    EXPECT_EQ(rows.Rows()[0].activity, "") << "a keyed record adds an empty activity";
    EXPECT_EQ(rows.AddCallsign("X", 0, "12:00").index, -1) << "one character is never listed";
    EXPECT_EQ(rows.AddCallsign("", 0, "12:00").index, -1);
}

TEST(StationRowsTest, ARowIsDroppedExactly86400MsAfterItWasLastHeard) {
    StationRows rows;
    rows.AddCallsign("AA", 1000, "");
    rows.AddCallsign("BB", 2000, "");
    rows.AddCallsign("CC", 50000, "");
    EXPECT_TRUE(rows.Age(1000 + 86400).empty());
    EXPECT_EQ(rows.Age(2000 + 86401), (std::vector<int>{1, 0})) << "two stale neighbours both go";
    EXPECT_EQ(Calls(rows), std::vector<std::string>{"CC"});

    StationRows wrap;
    wrap.AddCallsign("AA", 0xFFFFFF00u, "");
    EXPECT_TRUE(wrap.Age(1000).empty()) << "across the clock's wrap";
}

class CallListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
    }
    cw::TCallList& list() { return *s.callList; }
    pad_testing::PadStation s;
};

TEST_F(CallListTest, TheColumnsHoldTheSameRowsAndSelectAsOne) {
    list().AddActivity("W1AW", "QRV : hi");
    list().AddCallsign("K2XY");
    ASSERT_EQ(list().TimeBox->count(), 2);
    ASSERT_EQ(list().ActivityBox->count(), 2);
    EXPECT_EQ(list().CallBox->item(0)->text(), "K2XY");
    EXPECT_EQ(list().ActivityBox->item(1)->text(), "QRV : hi");
    EXPECT_EQ(list().TimeBox->item(1)->text(), "14:05");

    list().CallBox->setCurrentRow(1);
    EXPECT_EQ(list().TimeBox->currentRow(), 1);
    EXPECT_EQ(list().ActivityBox->currentRow(), 1);
    EXPECT_EQ(list().TimeBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff)
        << "only the scroll box around the columns scrolls";

    s.pad->CheckCallsign("K2XY");
    EXPECT_EQ(list().ActivityBox->currentRow(), 0) << "the header's station is selected";
    s.pad->CheckCallsign("NOBODY");
    EXPECT_EQ(list().CallBox->currentRow(), -1);
}

TEST_F(CallListTest, ShowTimeRefreshesTheOwnRowAndDropsStaleOnes) {
    list().AddCallsign("W1AW");
    s.clock.advance(60000);
    list().AddCallsign("K2XY");
    s.clock.advance(30000);
    s.now = s.now.addSecs(90);
    list().ShowTime();
    EXPECT_EQ(list().pTime->text(), "Time : 14:06");
    ASSERT_EQ(list().CallBox->count(), 2);
    EXPECT_EQ(list().CallBox->item(0)->text(), "AB1CD");
    EXPECT_EQ(list().CallBox->item(1)->text(), "K2XY");
    EXPECT_EQ(list().TimeBox->count(), 2);

    s.clock.advance(86401);
    list().ShowTime();
    ASSERT_EQ(list().CallBox->count(), 1) << "the own row stays";
    EXPECT_EQ(list().CallBox->item(0)->text(), "AB1CD");

    list().bClear->click();
    EXPECT_EQ(list().CallBox->count() + list().TimeBox->count() + list().ActivityBox->count(), 0);
}

TEST_F(CallListTest, ResizingKeepsCloseEightPixelsFromTheEdge) {
    list().resize(429, 243);
    list().FormResize();
    EXPECT_EQ(list().ActivityBox->width(), 190);
    EXPECT_EQ(list().Button1->x(), 429 - 61 - 8);
}

} // namespace
