// The search window and the walk over a seeded service; the results grid's replay.
#include "mail_fixture.h"

#include "mailclient/FindForm.h"
#include "mailclient/SearchForm.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace mail_testing;
using namespace cw;

namespace {

// Builds a minimal stored message in which only the sender and addressee vary; the Mail column
// test compares stored bodies against its exact text.
std::string message(const std::string& from, const std::string& to) {
    return "<msg><DE>" + from + "</DE><TO>" + to + "</TO><Orvanta>DALVO_V1.3\n+60-500</Orvanta></msg>";
}

// Twelve hours after the search start set in SetUp: 978393600000 − 978350400000 = 43,200,000 ms.
constexpr std::int64_t DAY_2001_01_02 = 978393600000;  // 2001-01-02 00:00 on the service's clock

} // namespace

// Each test starts from a client whose search day is already set, so only the criteria a test
// changes differ from the defaults.
class MailSearchTest : public MailClientTest {
  protected:
    void SetUp() override {
        MailClientTest::SetUp();
        connectAll();
        form->FindForm->setSearchDate(QDate(2001, 1, 2));  // start: 12:00 of 2001-01-01
    }

    // Clicks through QTest so the button's slot runs as it would for a user; a test that calls
    // this from inside an HTTP handler is clicking while a request still waits.
    void search() { QTest::mouseClick(form->FindForm->SearchButton, Qt::LeftButton); }
    // GridCount counts filled rows, but the grid can hold further empty rows, which the
    // double-click and body tests rely on.
    int rows() const { return form->SearchForm->GridCount; }
};

TEST_F(MailSearchTest, ListsMatchingMessagesAfterTheStartDay) {
    // One millisecond before the start; the first request carries exactly this mark and the
    // message is expected to be left out, so only later messages are listed.
    service.add(978350400000 - 1, "CQ", message("OLD", "CQ"));  // just before the start
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    // Expected to fold into the row of the message a minute earlier; with OLD and the TEST channel
    // message also dropped, five messages leave two rows.
    service.add(DAY_2001_01_02 + 60000, "CQ", message("A1", "CQ"));  // same burst
    service.add(DAY_2001_01_02 + 200000, "CQ", message("B2", "A1"));
    service.add(DAY_2001_01_02 + 300000, "TEST", message("C3", "CQ"));  // another channel
    search();
    EXPECT_EQ(requestUrls().front(), "GET http://127.0.0.1:8873/CQ/?ms1970=978350399999");
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(form->SearchForm->cell(0, 0), "02/01/2001");
    // 00:00 of 2001-01-02 on the service's clock appears as 10:00 in the grid.
    EXPECT_EQ(form->SearchForm->cell(0, 1), "10:00");  // shown 10 hours on
    EXPECT_EQ(form->SearchForm->cell(0, 2), "CQ");
    EXPECT_EQ(form->SearchForm->cell(0, 3), "A1");
    EXPECT_EQ(form->SearchForm->cell(1, 3), "B2");
    EXPECT_EQ(form->SearchForm->body(1).toStdString().find("<DE>B2</DE>") != std::string::npos, true);
    EXPECT_EQ(form->pStatus->text(), "Search Completed");
    EXPECT_EQ(form->SearchForm->windowTitle(), "CQ Channel");
    EXPECT_FALSE(form->OVSearching);
    // Polling is expected to run again once the walk has finished.
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->SearchForm->ResultsGrid->isEnabled());
    // A sender found by the search is offered in the callsign list for later searches.
    EXPECT_GE(form->FindForm->cbSearchCallsign->findText("B2"), 0);
}

TEST_F(MailSearchTest, SearchNeverChangesTheAddressee) {
    form->eToCall->clear();  // no items yet: the first one added would become the text
    form->eToCall->setEditText("CQ");
    service.add(DAY_2001_01_02, "CQ", message("B2", "CQ"));
    search();
    ASSERT_EQ(rows(), 1);
    EXPECT_GE(form->eToCall->findText("B2"), 0);
    EXPECT_EQ(form->eToCall->currentText(), "CQ");
    form->FindForm->cbSearchCallsign->setEditText("NOBODY");  // no match, and a reply with no sender
    search();
    EXPECT_EQ(form->eToCall->currentText(), "CQ");
    // The reply with no sender must not add an empty item.
    EXPECT_EQ(form->eToCall->findText(""), -1);
}

TEST_F(MailSearchTest, CriteriaIgnoreLetterCase) {
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    service.add(DAY_2001_01_02 + 100000, "CQ", message("B2", "A1"));
    form->FindForm->cbSearchCallsign->setEditText("b2");
    form->FindForm->cbToCallsign->setEditText("a1");
    search();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(form->SearchForm->cell(0, 3), "B2");
}

TEST_F(MailSearchTest, MissingCriteriaAreReported) {
    form->FindForm->cbSearchCallsign->setEditText("");
    search();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Missing Search Details - callsign or date.");
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(MailSearchTest, AServiceThatDoesNotMoveOnEndsTheWalk) {
    int calls = 0;
    // Every reply repeats an empty mark, so the walk has no later point to ask from; one call and
    // no rows show that it stops rather than looping.
    http.handler = [&](const FakeHttpClient::Request&) {
        ++calls;
        return HttpReply{200, "<ms1970></ms1970><DE>X</DE>"};
    };
    search();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(form->pStatus->text(), "Search Completed");
}

TEST_F(MailSearchTest, FiveFailuresInARowStopTheSearch) {
    http.handler = [](const FakeHttpClient::Request&) -> HttpReply { throw HttpError("refused"); };
    search();
    EXPECT_EQ(http.requests().size(), 5u);
    // A pause of 50 follows each of the five failures before the search gives up.
    EXPECT_EQ(clock.sleeps(), (std::vector<unsigned>(5, 50)));
    EXPECT_EQ(form->pStatus->text(), "Search Stopped due to error");
    EXPECT_FALSE(form->OVSearching);
}

TEST_F(MailSearchTest, SecondSearchWhileOneRunsIsRefused) {
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    bool nested = false;
    // The nested click runs inside the first request and is refused at once, while the outer walk
    // goes on and still completes with its one row.
    http.handler = [&](const FakeHttpClient::Request& r) {
        if (!nested) {
            nested = true;
            search();  // the user clicks Search again while the walk waits
            EXPECT_EQ(form->pStatus->text(), "Search busy");
        }
        return service.answer(r);
    };
    search();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(form->pStatus->text(), "Search Completed");
}

TEST_F(MailSearchTest, StopSearchEndsTheWalkAfterItsRequest) {
    for (int i = 0; i < 10; ++i)
        service.add(DAY_2001_01_02 + i * 100000, "CQ", message("A" + std::to_string(i), "CQ"));
    http.handler = [&](const FakeHttpClient::Request& r) {
        // Stop is clicked during the third request; the walk finishes that request and sends no
        // fourth.
        if (http.requests().size() == 3)
            form->FindForm->bStopSearch->click();
        return service.answer(r);
    };
    search();
    EXPECT_EQ(http.requests().size(), 3u);
    EXPECT_EQ(form->pStatus->text(), "Search Completed");
}

TEST_F(MailSearchTest, SearchDuringATickWaitsForItsEnd) {
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    bool clicked = false;
    // A click while a poll tick's request waits is queued in OVSearchPending rather than refused;
    // it runs after Timer1Timer returns, which clears the flag.
    http.handler = [&](const FakeHttpClient::Request& r) {
        if (!clicked) {
            clicked = true;
            search();
            EXPECT_TRUE(form->OVSearchPending);
        }
        return service.answer(r);
    };
    form->Timer1Timer();
    EXPECT_FALSE(form->OVSearchPending);
    EXPECT_EQ(rows(), 1);
}

TEST_F(MailSearchTest, DoubleClickReplaysARowAndEmptyRowsDoNothing) {
    service.add(DAY_2001_01_02, "CQ", message("B2", "CQ"));
    search();
    ASSERT_EQ(rows(), 1);
    form->eToCall->setEditText("Z9");
    // Row 5 lies beyond GridCount, so the double click leaves the addressee untouched.
    emit form->SearchForm->ResultsGrid->cellDoubleClicked(5, 0);
    EXPECT_EQ(form->eToCall->currentText(), "Z9");
    // A filled row sends its stored body as a broadcast from B2 and puts B2 into the addressee
    // box.
    emit form->SearchForm->ResultsGrid->cellDoubleClicked(0, 0);
    ASSERT_TRUE(station.waitFor(MSG_BROADCAST));
    EXPECT_EQ(station.ofCode(MSG_BROADCAST).front().call(), "B2");
    EXPECT_EQ(form->eToCall->currentText(), "B2");
}

// The Mail column shows what the sender wrote, on one line and with "<" given back; a double click
// still replays the whole stored body.
TEST_F(MailSearchTest, MailColumnShowsTheMessagesText) {
    // The text holds an escaped "<" and a CR LF pair; in the column, CR and LF each become a
    // space, giving "B2  PSE" with two spaces.
    const std::string withText = "<msg><DE>B2</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n+60-500</Orvanta>"
                                 "<TextMail>CQ &lt;AR> DE B2\r\nPSE K</TextMail></msg>";
    service.add(DAY_2001_01_02, "CQ", withText);
    service.add(DAY_2001_01_02 + 200000, "CQ", message("C3", "CQ"));  // Morse timing only
    search();
    ASSERT_EQ(rows(), 2);
    const QTableWidgetItem* mail = form->SearchForm->ResultsGrid->item(0, 5);
    EXPECT_EQ(mail->text(), "CQ <AR> DE B2  PSE K");
    EXPECT_EQ(mail->toolTip(), "CQ <AR> DE B2  PSE K");
    EXPECT_EQ(form->SearchForm->cell(1, 5), "");
    // The stored body may carry something before the message, so only its end is compared.
    EXPECT_TRUE(form->SearchForm->body(0).toStdString().ends_with(withText));
    EXPECT_TRUE(form->SearchForm->body(1).toStdString().ends_with(message("C3", "CQ")));
    EXPECT_EQ(form->SearchForm->body(2), "") << "an empty row holds no body";
}

TEST_F(MailSearchTest, SearchRequestDatagramRunsASearch) {
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    // Carries the start mark, sender, channel and addressee as tags, with "*" in both callsign
    // fields; no click is involved, and the results window must still be shown.
    send(StationPeer::text(MSG_OV_SEARCH, "<ms1970>978350400000<DE>*<channel>CQ<TO>*<"));
    ASSERT_TRUE(pumpUntil([&] { return rows() == 1; }));
    EXPECT_TRUE(form->SearchForm->isVisible());
}

TEST_F(MailSearchTest, ResultsWindowWidthFollowsItsColumns) {
    form->SearchForm->show();
    EXPECT_EQ(form->SearchForm->width(), 458);
    // The test expects a maximum width of 458 + 85 + 85 + 10 = 638 pixels.
    EXPECT_EQ(form->SearchForm->maximumWidth(), 458 + 85 + 85 + 10);
    const QStringList titles = {"Date", "Time", "To", "From", "Size", "Mail"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(form->SearchForm->ResultsGrid->horizontalHeaderItem(c)->text(), titles[c]);
}

TEST_F(MailSearchTest, MonthAndYearMoveTheCalendar) {
    form->FindForm->seMonth->setValue(3);
    // Changing the month lands on its first day, so 2001-01-02 becomes 2001-03-01; the later year
    // change keeps March 1.
    EXPECT_EQ(form->FindForm->searchDate(), QDate(2001, 3, 1));
    form->FindForm->seYear->setValue(2004);
    EXPECT_EQ(form->FindForm->searchDate(), QDate(2004, 3, 1));
    EXPECT_FALSE(form->FindForm->pSearchDate->text().isEmpty());
}

// The Month and Year boxes follow every page the calendar turns to: a click on a greyed day of
// the next month, the calendar's own page keys, and a page set from the program.
TEST_F(MailSearchTest, MonthAndYearFollowTheCalendarsPage) {
    TFindForm& find = *form->FindForm;
    find.show();
    // Finds the calendar's inner view by the object name Qt gives it, so a click can land on one
    // cell.
    auto* view = find.cCalendar->findChild<QAbstractItemView*>("qt_calendar_calendarview");
    ASSERT_NE(view, nullptr);
    const auto clickLastCell = [&] {
        // On the December 2026 page, the bottom-right cell is a greyed January 2027 day.
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, view->model()->columnCount() - 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    };
    struct Case {
        const char* how;
        std::function<void()> turn;
        int month, year;
    };
    const Case cases[] = {
        {"greyed day of the next month", clickLastCell, 1, 2027},
        {"next page", [&] { find.cCalendar->showNextMonth(); }, 2, 2027},
        {"previous year", [&] { find.cCalendar->showPreviousYear(); }, 2, 2026},
        {"page set from the program", [&] { find.cCalendar->setCurrentPage(2030, 7); }, 7, 2030},
    };
    // From December 2026 the cases turn in order to January 2027, February 2027, February 2026 and
    // July 2030, each starting from the page the previous one left.
    find.setSearchDate(QDate(2026, 12, 15));
    ASSERT_EQ(find.seMonth->value(), 12);
    ASSERT_EQ(find.seYear->value(), 2026);
    for (const Case& c : cases) {
        c.turn();
        EXPECT_EQ(find.cCalendar->monthShown(), c.month) << c.how;
        EXPECT_EQ(find.cCalendar->yearShown(), c.year) << c.how;
        EXPECT_EQ(find.seMonth->value(), c.month) << c.how;
        EXPECT_EQ(find.seYear->value(), c.year) << c.how;
    }
    // Only the first case picks a day; the later page turns leave January 2027 as the search date.
    EXPECT_EQ(find.searchDate().month(), 1) << "the greyed day was picked";
    // Following the page does not move the picked day.
    EXPECT_EQ(find.searchDate().year(), 2027);
}

TEST_F(MailSearchTest, CloseDuringASearchEndsItFirst) {
    for (int i = 0; i < 10; ++i)
        service.add(DAY_2001_01_02 + i * 100000, "CQ", message("A" + std::to_string(i), "CQ"));
    form->show();
    http.handler = [&](const FakeHttpClient::Request& r) {
        // Button1 closes the form during the second request; the walk is ended before the close,
        // so no third request is sent.
        if (http.requests().size() == 2)
            form->Button1->click();
        return service.answer(r);
    };
    search();
    EXPECT_EQ(http.requests().size(), 2u);
    EXPECT_FALSE(form->OVSearching);
    // The window hides only once the event loop runs.
    ASSERT_TRUE(pumpUntil([&] { return !form->isVisible(); }));
}

TEST_F(MailSearchTest, ABusyServiceLinkIsReportedNotCompleted) {
    service.add(DAY_2001_01_02, "CQ", message("A1", "CQ"));
    http.handler = [&](const FakeHttpClient::Request& r) {
        // Unlike the queued click during a tick, a direct Search call while the poll waits is
        // refused outright, so no rows appear after the tick.
        form->Search("978350400000", "*", "*", "CQ");  // a search request arrives while a poll waits
        EXPECT_EQ(form->pStatus->text(), "Search busy");
        return service.answer(r);
    };
    form->Timer1Timer();
    EXPECT_EQ(rows(), 0);
}
