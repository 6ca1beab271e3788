/*
 * Builds the search criteria window and keeps its date controls in step, with the calendar's
 * selected day as the one search date. The Month and Year boxes and the date panel only mirror
 * that day. Changing a box moves the selection through setSearchDate, which also turns the
 * calendar's page. A page turn writes month and year back into the boxes with their signals
 * blocked, so nothing loops. The constructor brings the boxes and panel in line before it connects
 * any signal, and Close only hides the window, so the entries survive until it is shown again.
 */
#include "mailclient/FindForm.h"

#include "mailclient/engine/tags.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace cw {

namespace {

// The combo starts at "*" (any callsign); NoInsert means pressing Enter never adds the typed text
// as an item, so the list holds only what code adds.
QComboBox* callCombo(QWidget* parent, const char* name, const char* hint) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setEditText("*");
    c->setToolTip(hint);
    return c;
}

} // namespace

TFindForm::TFindForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("FindForm");
    setWindowTitle("Search Orvanta");
    setFixedSize(400, 294);

    auto* group = new QGroupBox("Search For Orvanta messages ", this);
    group->setToolTip("Search Orvanta for callsign specific transmissions from a specified date");
    cbToCallsign = callCombo(group, "cbToCallsign", "Callsign of addressee.   * = any callsign");
    cbSearchCallsign = callCombo(group, "cbSearchCallsign", "Callsign of sender.   * = any callsign");
    cbChannels = new QComboBox(group);
    cbChannels->setObjectName("cbChannels");
    cbChannels->addItem("CQ");
    cbChannels->setToolTip("Orvanta Channel to search on.");
    pSearchDate = new QLabel(group);
    pSearchDate->setObjectName("pSearchDate");
    pSearchDate->setTextFormat(Qt::PlainText);
    pSearchDate->setFrameShape(QFrame::Panel);
    pSearchDate->setFrameShadow(QFrame::Sunken);
    pSearchDate->setToolTip("Search Date");
    cCalendar = new QCalendarWidget(group);
    cCalendar->setObjectName("cCalendar");
    cCalendar->setFirstDayOfWeek(Qt::Sunday);
    // With the navigation bar hidden, the month changes only through the spin boxes, the
    // calendar's keys, greyed days of another month, or setSearchDate.
    cCalendar->setNavigationBarVisible(false);
    cCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The fixed window leaves the calendar too narrow for three-letter day names.
    cCalendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    cCalendar->setToolTip("Click on a day to change date selection");
    seMonth = new QSpinBox(group);
    seMonth->setObjectName("seMonth");
    seMonth->setRange(1, 12);
    seMonth->setToolTip("Set the Month");
    seYear = new QSpinBox(group);
    seYear->setObjectName("seYear");
    // This range also bounds the calendar's selectable dates.
    seYear->setRange(2001, 2050);
    seYear->setToolTip("Set the Year");
    SearchButton = new QPushButton("Search", group);
    SearchButton->setObjectName("SearchButton");
    SearchButton->setDefault(true);
    QFont bold = SearchButton->font();
    bold.setBold(true);
    SearchButton->setFont(bold);
    SearchButton->setEnabled(false);
    SearchButton->setToolTip("Find Message");
    Button1 = new QPushButton("Close", group);
    Button1->setObjectName("Button1");
    Button1->setToolTip("Close the Search Form");
    bStopSearch = new QPushButton("Stop Search", group);
    bStopSearch->setObjectName("bStopSearch");

    auto* criteria = new QFormLayout;
    criteria->addRow("To Call", cbToCallsign);
    criteria->addRow("DE Call", cbSearchCallsign);
    criteria->addRow("Channel", cbChannels);
    criteria->addRow("Date", pSearchDate);
    criteria->addRow("Month", seMonth);
    criteria->addRow("Year", seYear);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(SearchButton);
    buttons->addWidget(bStopSearch);
    buttons->addWidget(Button1);
    auto* left = new QVBoxLayout;
    left->addLayout(criteria);
    left->addLayout(buttons);
    auto* inner = new QHBoxLayout(group);
    inner->addLayout(left);
    inner->addWidget(cCalendar, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);

    // The calendar stays within the years the Year box can show, so the boxes can follow it.
    cCalendar->setDateRange(QDate(seYear->minimum(), 1, 1), QDate(seYear->maximum(), 12, 31));
    // FormCreate: the spin edits and the date panel follow the calendar's day.
    cCalendarPageChange(cCalendar->yearShown(), cCalendar->monthShown());
    cCalendarChange();
    // Connected only after the first sync, so those first setValue calls cannot move the
    // selection.
    connect(seMonth, &QSpinBox::valueChanged, this, &TFindForm::seMonthChange);
    connect(seYear, &QSpinBox::valueChanged, this, &TFindForm::seYearChange);
    connect(cCalendar, &QCalendarWidget::selectionChanged, this, &TFindForm::cCalendarChange);
    connect(cCalendar, &QCalendarWidget::currentPageChanged, this, &TFindForm::cCalendarPageChange);
    // Hiding keeps the window and its criteria for the next show.
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
}

// The combo is cleared first, so a body with no channel names leaves it empty; each name's bytes
// are read as Latin-1, one byte per character.
void TFindForm::StripChannels(const std::string& text, QComboBox* combo) {
    combo->clear();
    for (const std::string& name : mail::StripChannels(text))
        combo->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void TFindForm::FormShow() {
    // Only an empty display with at least one item changes anything; a channel the user picked
    // stays.
    if (cbChannels->currentText().isEmpty() && cbChannels->count() > 0)
        cbChannels->setCurrentIndex(0);
}

QDate TFindForm::searchDate() const { return cCalendar->selectedDate(); }

// setSelectedDate does not turn the page, so setCurrentPage follows, and its page change updates
// the spin boxes. Calling cCalendarChange directly refreshes the panel even when the selection did
// not change and no selectionChanged came.
void TFindForm::setSearchDate(const QDate& date) {
    cCalendar->setSelectedDate(date);
    cCalendar->setCurrentPage(date.year(), date.month());
    cCalendarChange();
}

void TFindForm::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

// A new month starts at its first day: 31 January with Month set to 2 becomes 1 February.
void TFindForm::seMonthChange(int month) {
    const QDate d = cCalendar->selectedDate();
    setSearchDate(QDate(d.year(), month, 1));
}

// The day is kept but clamped to the new month's length: 29 February 2024 with Year set to 2025
// gives daysInMonth 28, so 28 February 2025.
void TFindForm::seYearChange(int year) {
    const QDate d = cCalendar->selectedDate();
    const QDate first(year, d.month(), 1);
    setSearchDate(QDate(year, d.month(), std::min(d.day(), first.daysInMonth())));
}

void TFindForm::cCalendarPageChange(int year, int month) {
    // Whatever turned the page (a greyed day of another month, the calendar's keys, the
    // program), the boxes show it; they move nothing back.
    const QSignalBlocker blockMonth(seMonth), blockYear(seYear);
    seMonth->setValue(month);
    seYear->setValue(year);
}

void TFindForm::cCalendarChange() {
    // The panel uses the system locale's short date format.
    pSearchDate->setText(QLocale().toString(cCalendar->selectedDate(), QLocale::ShortFormat));
}

} // namespace cw
