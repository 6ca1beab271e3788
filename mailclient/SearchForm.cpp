/*
 * Builds the search results window, a table of RESULT_ROWS rows filled from the top by AddRow and
 * emptied by ClearGrid. Each row shows the message's readable text in the mail column, and the raw
 * stored body is kept under BODY_ROLE of the same cell. A double click on a filled row emits
 * replayRequested with that body and the row's From cell. Stop Search only clears CanSearch for
 * the searching code to read. The window's position is restored on show and stored on each resize
 * while the window is visible.
 */
#include "mailclient/SearchForm.h"

#include "common/ConfigForm.h"
#include "common/config_lines.h"
#include "common/latin1.h"
#include "mailclient/engine/message_body.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cw {

TSearchForm::TSearchForm(QWidget* owner, TConfig& config) : QWidget(owner, Qt::Window), config_(config) {
    setObjectName("SearchForm");
    setWindowTitle("Search Results");
    ResultsGrid = new QTableWidget(RESULT_ROWS, COLUMNS, this);
    ResultsGrid->setObjectName("ResultsGrid");
    ResultsGrid->verticalHeader()->hide();
    ResultsGrid->horizontalHeader()->setDefaultSectionSize(DEFAULT_COLUMN_WIDTH);
    // The message's text takes the width the other columns leave.
    ResultsGrid->horizontalHeader()->setStretchLastSection(true);
    ResultsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bStopSearch = new QPushButton("Stop Search", this);
    bStopSearch->setObjectName("bStopSearch");
    bClose = new QPushButton("Close", this);
    bClose->setObjectName("bClose");
    auto* panel = new QHBoxLayout;
    panel->addWidget(bStopSearch);
    panel->addStretch(1);
    panel->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 5);
    layout->addWidget(ResultsGrid, 1);
    layout->addLayout(panel);
    // The starting width is five default columns plus 33, so 5 × 85 + 33 = 458.
    resize(5 * DEFAULT_COLUMN_WIDTH + 33, 300);

    connect(bStopSearch, &QPushButton::clicked, this, [this] { CanSearch = false; });
    connect(bClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(ResultsGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ResultsGridClick(row); });
}

void TSearchForm::ClearGrid() {
    ResultsGrid->clearContents();
    // clearContents keeps the row count; resetting GridCount makes the next AddRow write row 0
    // again.
    GridCount = 0;
}

void TSearchForm::AddRow(const QString& date, const QString& time, const QString& from, const QString& to,
                         const QString& size, const QString& mail) {
    // Results past row 199 are dropped without notice.
    if (GridCount >= RESULT_ROWS)
        return;
    const int row = GridCount++;
    const QString readable = Latin1ToQString(mail::readableText(QStringToLatin1(mail)));
    // The order follows the header labels Date, Time, To, From, Size, Mail, so the from and to
    // arguments are swapped into place.
    const QString texts[COLUMNS] = {date, time, to, from, size, readable};
    for (int c = 0; c < COLUMNS; ++c)
        ResultsGrid->setItem(row, c, new QTableWidgetItem(texts[c]));
    // The row shows what a reader reads; a double click replays the stored body kept beside it.
    QTableWidgetItem* mailItem = ResultsGrid->item(row, MAIL_COLUMN);
    mailItem->setData(BODY_ROLE, mail);
    mailItem->setToolTip(readable);
    ResultsGrid->selectRow(row);
}

QString TSearchForm::cell(int row, int column) const {
    const QTableWidgetItem* item = ResultsGrid->item(row, column);
    // A cell that was never filled has no item and reads as an empty string.
    return item ? item->text() : QString();
}

QString TSearchForm::body(int row) const {
    const QTableWidgetItem* item = ResultsGrid->item(row, MAIL_COLUMN);
    return item ? item->data(BODY_ROLE).toString() : QString();
}

void TSearchForm::showEvent(QShowEvent* event) {
    try {
        config_.GetPosition(this);
    } catch (const ConfigConversionError&) {
        // a damaged stored position leaves the window where it is
    }
    ResultsGrid->setHorizontalHeaderLabels({"Date", "Time", "To", "From", "Size", "Mail"});
    // The width comes from the actual width of column 0. With 85 the minimum is 458, and the
    // maximum adds the To and From column widths plus 10, giving 638.
    const int w = 5 * ResultsGrid->columnWidth(0) + 33;
    setMinimumWidth(w);
    setMaximumWidth(w + ResultsGrid->columnWidth(3) + ResultsGrid->columnWidth(4) + 10);
    resize(w, height());
    QWidget::showEvent(event);
}

void TSearchForm::resizeEvent(QResizeEvent* event) {
    // storePosition ignores resizes of a hidden window, such as the one made by the constructor.
    storePosition();
    QWidget::resizeEvent(event);
}

void TSearchForm::storePosition() {
    if (isVisible())
        config_.StorePosition(this);
}

void TSearchForm::ResultsGridClick(int row) {
    const QString mail = body(row);
    if (mail.isEmpty())
        return;  // an empty row holds no message and leaves the addressee alone
    // Column 3 is the From column, so the sender goes with the body.
    emit replayRequested(mail, cell(row, 3));
}

} // namespace cw
