// The station list: its rows (engine) and the window's three columns that show them as one list.
#include "station/engine/station_rows.h"

#include "pad_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWhatsThis>

namespace {

using cw::StationRows;

// Walks the rows from index 0 up to Size() and gathers their callsigns, so a test can check the
// whole order in one comparison.
std::vector<std::string> Calls(const StationRows& rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.Size(); ++i)
        out.push_back(rows.Row(i).callsign);
    return out;
}

// "w1aw" and "W1AW" stay two rows, and the expected order puts K2XY, then W1AW, then w1aw, so
// capitals come ahead of small letters.
TEST(StationRowsTest, CallSignsDifferingInCaseAreTwoRowsThatKeepTheirOwnData) {
    StationRows rows;
    rows.AddActivity("w1aw", "QRV", 0, "12:00");
    rows.AddActivity("W1AW", "QRL", 10, "12:01");
    rows.AddCallsign("K2XY", 20, "12:02");
    rows.AddActivity("w1aw", "TXing", 30, "12:03");
    EXPECT_EQ(Calls(rows), (std::vector<std::string>{"K2XY", "W1AW", "w1aw"}));
    // Row 1 is W1AW. It keeps its own QRL and 12:01 even though w1aw was heard later and changed
    // to TXing.
    EXPECT_EQ(rows.Row(1).activity, "QRL");
    EXPECT_EQ(rows.Row(1).shownTime, "12:01");
    EXPECT_EQ(rows.Row(2).activity, "TXing");
    EXPECT_EQ(rows.Row(0).activity, "") << "a keyed record adds an empty activity";
    // An index of -1 in the returned change means no row was made.
    EXPECT_EQ(rows.AddCallsign("X", 0, "12:00").index, -1) << "one character is never listed";
    EXPECT_EQ(rows.AddCallsign("", 0, "12:00").index, -1);
}

// Age(now) removes the rows whose last-heard time is too old and returns their indices, listed
// from the last row down.
TEST(StationRowsTest, ARowIsDroppedExactly86400MsAfterItWasLastHeard) {
    StationRows rows;
    rows.AddCallsign("AA", 1000, "");
    rows.AddCallsign("BB", 2000, "");
    rows.AddCallsign("CC", 50000, "");
    // AA has aged exactly 86400 ms here and stays. At 88401, AA has aged 87401 ms and BB 86401 ms,
    // so both go, while CC at 38401 ms stays.
    EXPECT_TRUE(rows.Age(1000 + 86400).empty());
    EXPECT_EQ(rows.Age(2000 + 86401), (std::vector<int>{1, 0})) << "two stale neighbours both go";
    EXPECT_EQ(Calls(rows), std::vector<std::string>{"CC"});

    // The heard time is 256 ms short of the 32-bit wrap, so at 1000 the unsigned difference is
    // only 1256 ms.
    StationRows wrap;
    wrap.AddCallsign("AA", 0xFFFFFF00u, "");
    EXPECT_TRUE(wrap.Age(1000).empty()) << "across the clock's wrap";
}

// The bound is 3. BB is heard again at 4, so AA (last heard at 2) is the oldest when AB arrives at
// 5.
TEST(StationRowsTest, BeyondItsBoundANewStationTakesThePlaceOfTheOneHeardLongestAgo) {
    StationRows rows(3);
    rows.AddCallsign("BB", 1, "");
    rows.AddCallsign("AA", 2, "");
    rows.AddCallsign("CC", 3, "");
    rows.AddActivity("BB", "QRV", 4, ""); // heard again: AA is now the oldest
    const cw::RowChange change = rows.AddCallsign("AB", 5, "");
    // dropped is AA's index in the old order (AA, BB, CC). index is AB's place in the new order
    // (AB, BB, CC).
    EXPECT_EQ(change.dropped, 0) << "AA's row, as it stood";
    EXPECT_EQ(change.index, 0);
    EXPECT_TRUE(change.inserted);
    EXPECT_EQ(Calls(rows), (std::vector<std::string>{"AB", "BB", "CC"}));
    EXPECT_EQ(rows.Row(1).activity, "QRV");
    EXPECT_EQ(rows.AddCallsign("CC", 6, "").dropped, -1) << "a station already listed drops nothing";

    // Only BB goes, at index 1, because it was heard at 4. AB was heard at 5 and has aged exactly
    // the lifetime, so it stays. CC was heard at 6.
    EXPECT_EQ(rows.Age(5 + cw::ROW_LIFETIME_MS), (std::vector<int>{1})) << "BB, heard at 4";
    EXPECT_EQ(rows.AddCallsign("ZZ", 7, "").dropped, -1) << "room again";
    EXPECT_EQ(Calls(rows), (std::vector<std::string>{"AB", "CC", "ZZ"}));
}

// Each test gets a started pad station with its own callsign set; list() reaches its call list
// window.
class CallListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.Start();
        s.SetOwnCall("AB1CD");
    }
    cw::TCallList& list() { return *s.callList; }
    pad_testing::PadStation s;
};

// Rows sort by callsign, so K2XY is row 0 and W1AW's activity and time show in row 1 of the other
// columns. The own call is not a row yet.
TEST_F(CallListTest, TheColumnsHoldTheSameRowsAndSelectAsOne) {
    list().AddActivity("W1AW", "QRV : hi");
    list().AddCallsign("K2XY");
    ASSERT_EQ(list().TimeBox->count(), 2);
    ASSERT_EQ(list().ActivityBox->count(), 2);
    EXPECT_EQ(list().CallBox->item(0)->text(), "K2XY");
    EXPECT_EQ(list().ActivityBox->item(1)->text(), "QRV : hi");
    EXPECT_EQ(list().TimeBox->item(1)->text(), "14:05");

    // Setting the current row in one column moves the current row of the other two to match.
    list().CallBox->setCurrentRow(1);
    EXPECT_EQ(list().TimeBox->currentRow(), 1);
    EXPECT_EQ(list().ActivityBox->currentRow(), 1);
    EXPECT_EQ(list().TimeBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff)
        << "only the scroll box around the columns scrolls";

    // CheckCallsign selects the matching row. An unknown callsign leaves all three columns with no
    // selection.
    s.pad->CheckCallsign("K2XY");
    EXPECT_EQ(list().ActivityBox->currentRow(), 0) << "the header's station is selected";
    s.pad->CheckCallsign("NOBODY");
    EXPECT_EQ(list().CallBox->currentRow(), -1);
}

// W1AW is 90000 ms old at ShowTime, past the 86400 limit, so it goes. K2XY is 30000 ms old and
// stays. ShowTime also puts the own call AB1CD in as row 0.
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

    // K2XY is now 116401 ms old and goes. The own row survives because ShowTime refreshes it each
    // time.
    s.clock.advance(86401);
    list().ShowTime();
    ASSERT_EQ(list().CallBox->count(), 1) << "the own row stays";
    EXPECT_EQ(list().CallBox->item(0)->text(), "AB1CD");

    list().bClear->click();
    EXPECT_EQ(list().CallBox->count() + list().TimeBox->count() + list().ActivityBox->count(), 0);
}

// 10001 callsigns are added one ms apart. They are zero-padded to five digits, so text order
// matches number order, and C00000, the oldest, gives way to C10000.
TEST_F(CallListTest, AFloodOfCallSignsKeepsTheNewestTenThousandRows) {
    for (int i = 0; i <= 10000; ++i) {
        list().AddCallsign(QString("C%1").arg(i, 5, 10, QChar('0')));
        s.clock.advance(1);
    }
    EXPECT_EQ(list().Rows().Size(), 10000);
    for (QListWidget* box : {list().TimeBox, list().CallBox, list().ActivityBox})
        EXPECT_EQ(box->count(), 10000);
    EXPECT_EQ(list().CallBox->item(0)->text(), "C00001") << "the first heard went first";
    EXPECT_EQ(list().CallBox->item(9999)->text(), "C10000");
}

// Whether the row lies whole inside the scroll box's visible part.
bool RowShown(cw::TCallList& list, int row) {
    // The columns never scroll themselves, so the item's rect is mapped from CallBox's viewport
    // into the outer scroll box's viewport before the containment test.
    const QRect item = list.CallBox->visualItemRect(list.CallBox->item(row));
    const QRect inViewport(list.CallBox->viewport()->mapTo(list.ScrollBox1->viewport(), item.topLeft()), item.size());
    return list.ScrollBox1->viewport()->rect().contains(inViewport);
}

// The 60 rows K00 to K59 overflow the shown area. processEvents lets the layout settle before rows
// are measured.
TEST_F(CallListTest, TheSelectedRowIsScrolledIntoView) {
    list().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list()));
    for (int i = 0; i < 60; ++i)
        list().AddCallsign(QString("K%1").arg(i, 2, 10, QChar('0')));
    QApplication::processEvents();

    list().CallBox->setFocus();
    list().CallBox->setCurrentRow(0);
    QTest::keyClick(list().CallBox, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(list().CallBox->currentRow(), 59);
    EXPECT_TRUE(RowShown(list(), 59)) << "Ctrl+End";

    QTest::keyClick(list().CallBox, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(RowShown(list(), 0)) << "Ctrl+Home";

    // ZZ9ZZ sorts after K59, so it becomes row 60 at the bottom.
    list().AddCallsign("ZZ9ZZ"); // heard just now: the pad writes its header
    s.pad->CheckCallsign("ZZ9ZZ");
    ASSERT_EQ(list().CallBox->currentRow(), 60);
    EXPECT_TRUE(RowShown(list(), 60)) << "the header's station";
}

// With no rows, each of the three columns shrinks to zero height.
TEST_F(CallListTest, AnEmptyListShowsNoRow) {
    list().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list()));
    QApplication::processEvents();
    for (QListWidget* box : {list().TimeBox, list().CallBox, list().ActivityBox})
        EXPECT_EQ(box->height(), 0) << box->objectName().toStdString();
}

// The dock button toggles docking: one click puts the list in the pad's right dock area, and a
// second click makes it float again.
TEST_F(CallListTest, DocksOntoThePadAndFloatsAgain) {
    list().show();
    ASSERT_TRUE(list().isFloating());
    auto* dock = list().findChild<QToolButton*>("DockButton");
    ASSERT_NE(dock, nullptr);
    dock->click();
    EXPECT_FALSE(list().isFloating());
    EXPECT_EQ(s.pad->dockWidgetArea(&list()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(list().isVisible());
    EXPECT_FALSE(list().isWindow()) << "part of the pad window";

    dock->click();
    EXPECT_TRUE(list().isFloating());
    EXPECT_TRUE(list().isWindow());
}

// The help button enters What's This mode, which is left at once. Each named control must carry
// its own help text.
TEST_F(CallListTest, HelpButtonExplainsTheControlClickedNext) {
    list().show();
    list().HelpButton->click();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    for (QWidget* control : std::initializer_list<QWidget*>{list().TimeBox, list().CallBox, list().ActivityBox,
                                                            list().bClear, list().pTime, list().Button1})
        EXPECT_FALSE(control->whatsThis().isEmpty()) << control->objectName().toStdString();
}

// After FormResize at 429 by 243, Button1 sits at x = 360, which is 429 − 61 − 8.
TEST_F(CallListTest, ResizingKeepsCloseEightPixelsFromTheEdge) {
    list().resize(429, 243);
    list().FormResize();
    EXPECT_EQ(list().ActivityBox->width(), 190);
    EXPECT_EQ(list().Button1->x(), 429 - 61 - 8);
}

} // namespace
