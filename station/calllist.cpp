/*
 * Builds the floating station list with three list columns inside one scroll box, a bottom bar and
 * a title bar of its own. StationRows holds the rows; AddCallsign, AddActivity, ShowTime and Clear
 * change them, and Show or the ageing loop makes the same change at the same index in all three
 * boxes. FitColumns then makes each column as tall as its rows, so the one scroll box scrolls them
 * together. SelectRow puts the current row on one index in every box. The position goes to the
 * configuration store on close and is restored on load and show, but only while the list floats.
 */
#include "station/calllist.h"

#include "common/ConfigForm.h"
#include "common/config_lines.h"
#include "common/latin1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace cw {

namespace {
// One row's height in pixels, used in both the item style sheet and FitColumns; if the two did not
// match, the column heights would not fit their rows.
constexpr int ITEM_HEIGHT = 13;
// Gap between "Close" and the right edge, in FormResize and in the least width.
constexpr int CLOSE_BUTTON_MARGIN = 8;
constexpr int LEAST_WIDTH = 200;
constexpr int BAR_GAP = 3; // between the time and "Close" at the least width

QListWidget* MakeColumn(const char* name, QWidget* parent) {
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    box->setUniformItemSizes(true);
    box->setSpacing(0);
    box->setFrameShape(QFrame::NoFrame);
    // The scroll box around the three columns scrolls them; a column never scrolls alone.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed item height, so a column's content height is exactly its row count times
    // ITEM_HEIGHT.
    box->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(ITEM_HEIGHT));
    return box;
}

QToolButton* TitleButton(QWidget* parent, QStyle::StandardPixmap icon, const char* name, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon, nullptr, parent));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // A click on a title button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

TCallList::TCallList(QWidget* parent) : QDockWidget(parent) {
    setObjectName("CallList");
    setWindowTitle("Not Connected");
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setFloating(true);
    resize(429, 243);
    setMaximumWidth(1200);
    // The dock's own title bar is replaced, so the help, dock and close buttons come from
    // BuildTitleBar.
    setTitleBarWidget(BuildTitleBar());

    auto* body = new QWidget(this);
    setWidget(body);
    ScrollBox1 = new QScrollArea(body);
    ScrollBox1->setObjectName("ScrollBox1");
    // The scroll box makes the columns as wide as its viewport; their height comes from
    // FitColumns.
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* columns = new QWidget(ScrollBox1);
    TimeBox = MakeColumn("TimeBox", columns);
    TimeBox->setFixedWidth(49);
    CallBox = MakeColumn("CallBox", columns);
    ActivityBox = MakeColumn("ActivityBox", columns);
    ActivityBox->setFixedWidth(177);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Top-aligned, so fixed-height columns with few rows sit at the top of the viewport.
    row->addWidget(TimeBox, 0, Qt::AlignTop);
    row->addWidget(CallBox, 1, Qt::AlignTop);
    row->addWidget(ActivityBox, 0, Qt::AlignTop);
    ScrollBox1->setWidget(columns);

    auto* bottom = new QWidget(body);
    bottom->setObjectName("Panel1");
    bottom->setFixedHeight(33);
    bClear = new QPushButton("Clear", bottom);
    bClear->setObjectName("bClear");
    pTime = new QLabel("Time : ", bottom);
    pTime->setObjectName("pTime");
    pTime->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Placed by FormResize, so it keeps its distance from the right edge.
    Button1 = new QPushButton("Close", bottom);
    Button1->setObjectName("Button1");
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    Button1->resize(61, 25);
    // The bottom bar has no layout: these places are absolute, and "Close" gets its x from
    // FormResize.
    bClear->setGeometry(4, 4, 61, 25);
    pTime->setGeometry(72, 4, 100, 25);
    // Narrower, "Close" (kept at the right edge) would cover the time.
    setMinimumWidth(
        qMax(LEAST_WIDTH, pTime->geometry().right() + 1 + BAR_GAP + Button1->width() + CLOSE_BUTTON_MARGIN));

    TimeBox->setWhatsThis("The time of day each station was last heard.");
    CallBox->setWhatsThis("The call signs heard on the channel. Stations not heard for about a minute and a half "
                          "are dropped.");
    ActivityBox->setWhatsThis("Each station's last activity: its status (QRV, QRL, QRX) with its comment, "
                              "TXing while it keys, Typing while it types.");
    bClear->setWhatsThis("Empties the list.");
    pTime->setWhatsThis("The current time; the list is brought up to date every 30 seconds.");
    Button1->setWhatsThis("Hides the list. The pad's users button shows it again.");

    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(ScrollBox1, 1);
    outer->addWidget(bottom);

    connect(bClear, &QPushButton::clicked, this, &TCallList::bClearClick);
    connect(Button1, &QPushButton::clicked, this, &TCallList::Button1Click);
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
        connect(box, &QListWidget::currentRowChanged, this, &TCallList::SelectRow);
    FitColumns();
}

void TCallList::SetStation(std::function<QString()> ownCallsign, std::function<std::uint32_t()> clock,
                           std::function<QDateTime()> now) {
    ownCallsign_ = std::move(ownCallsign);
    clock_ = std::move(clock);
    now_ = std::move(now);
}

std::uint32_t TCallList::ClockNow() const {
    // With no clock set, every row is stamped 0.
    return clock_ ? clock_() : 0;
}

QString TCallList::TimeOfDay() const {
    return (now_ ? now_() : QDateTime::currentDateTime()).toString("hh:mm");
}

// --- Rows -----------------------------------------------------------------------------------

void TCallList::AddCallsign(const QString& callsign) {
    // The engine keeps Latin-1 byte strings; the time shown is the local "hh:mm".
    Show(rows_.AddCallsign(QStringToLatin1(callsign), ClockNow(), QStringToLatin1(TimeOfDay())));
}

void TCallList::AddActivity(const QString& callsign, const QString& activity) {
    Show(rows_.AddActivity(QStringToLatin1(callsign), QStringToLatin1(activity), ClockNow(),
                           QStringToLatin1(TimeOfDay())));
}

void TCallList::Show(const RowChange& change) {
    // A negative dropped index means no row was dropped; otherwise that row leaves each box, and
    // takeItem hands the item back so it is deleted here.
    if (change.dropped >= 0) {
        for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
            delete box->takeItem(change.dropped);
    }
    if (change.index < 0)
        return;
    const StationRow& r = rows_.Row(change.index);
    const QString texts[] = {Latin1ToQString(r.shownTime), Latin1ToQString(r.callsign), Latin1ToQString(r.activity)};
    QListWidget* boxes[] = {TimeBox, CallBox, ActivityBox};
    for (int column = 0; column < 3; ++column) {
        // A new row is inserted at the same index in every box; a known row only has its three
        // texts replaced.
        if (change.inserted)
            boxes[column]->insertItem(change.index, texts[column]);
        else
            boxes[column]->item(change.index)->setText(texts[column]);
    }
    FitColumns();
}

void TCallList::ShowTime() {
    pTime->setText("Time : " + TimeOfDay());
    // The own call sign is added before the ageing, so its clock reading is fresh when the ageing
    // runs.
    if (ownCallsign_)
        AddCallsign(ownCallsign_());
    // Each index that Age returns is taken out of all three boxes in the order given, which keeps
    // them row-aligned.
    for (const int dropped : rows_.Age(ClockNow())) {
        for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
            delete box->takeItem(dropped);
    }
    FitColumns();
}

void TCallList::ShowUser() {
    const QString call = getCallsign_ ? getCallsign_() : QString();
    // A negative row from Find clears the current row and the selection in all three boxes.
    SelectRow(rows_.Find(QStringToLatin1(call)));
}

void TCallList::bClearClick() {
    // The engine rows and the boxes are emptied together, so later indexes still match.
    rows_.Clear();
    CallBox->clear();
    TimeBox->clear();
    ActivityBox->clear();
    FitColumns();
}

void TCallList::SelectRow(int row) {
    // Each setCurrentRow below emits currentRowChanged and re-enters SelectRow; the flag stops
    // that recursion.
    if (selecting_)
        return;
    selecting_ = true;
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox}) {
        box->setCurrentRow(row);
        if (row < 0)
            box->clearSelection();
    }
    selecting_ = false;
    ScrollIntoView(row);
}

void TCallList::ScrollIntoView(int row) {
    if (row < 0 || row >= CallBox->count())
        return;
    // The columns may just have grown: let the scroll box take their new height first (the
    // columns' layout asks, then the scroll box resizes them).
    QWidget* columns = ScrollBox1->widget();
    QCoreApplication::sendPostedEvents(columns, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(ScrollBox1->viewport(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(ScrollBox1, QEvent::LayoutRequest);
    const QRect item = CallBox->visualItemRect(CallBox->item(row));
    const QPoint centre = CallBox->viewport()->mapTo(columns, item.center());
    // The row's centre in column coordinates, with a vertical margin of half a row plus one (13 px
    // gives 7), so the whole row comes into view.
    ScrollBox1->ensureVisible(centre.x(), centre.y(), 0, item.height() / 2 + 1);
}

void TCallList::FitColumns() {
    // Worked: 4 rows give 52 px; with no frame, frameWidth adds 0.
    const int height = CallBox->count() * ITEM_HEIGHT;
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
        box->setFixedHeight(height + 2 * box->frameWidth());
}

// --- Window ---------------------------------------------------------------------------------

QWidget* TCallList::BuildTitleBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("TitleBar");
    auto* caption = new QLabel(windowTitle(), bar);
    caption->setObjectName("Caption");
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    // The caption follows every later title change, starting from "Not Connected".
    connect(this, &QWidget::windowTitleChanged, caption, &QLabel::setText);
    HelpButton = TitleButton(bar, QStyle::SP_TitleBarContextHelpButton, "HelpButton", "Help");
    connect(HelpButton, &QToolButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    auto* dock = TitleButton(bar, QStyle::SP_TitleBarNormalButton, "DockButton", "Dock or float");
    connect(dock, &QToolButton::clicked, this, [this] { setFloating(!isFloating()); });
    auto* close = TitleButton(bar, QStyle::SP_TitleBarCloseButton, "CloseButton", "Close");
    // This goes through closeEvent, so the list is only hidden.
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(caption, 1);
    for (QToolButton* b : {HelpButton, dock, close})
        row->addWidget(b);
    return bar;
}

// Only a floating list has a place of its own; docked, it takes the pad's edge.
void TCallList::RestorePosition() {
    // config_ is null until the pad's first show, and nothing is restored before then.
    if (config_ && isFloating())
        config_->GetPosition(this);
}

void TCallList::LoadSettings() {
    RestorePosition();
}

void TCallList::Button1Click() {
    if (config_ && isFloating()) {
        if (shown_) {
            config_->StorePosition(this);
        } else {
            // Never shown: the window system has not placed it yet, so only its size is its own.
            config_->AddItem(objectName() + Pos_Height, QString::number(height()));
            // The keys are the object name "CallList" followed by the Pos_Height and Pos_Width
            // suffixes.
            config_->AddItem(objectName() + Pos_Width, QString::number(width()));
        }
    }
    // The list hides even when there is no store or it is docked.
    hide();
}

void TCallList::FormResize() {
    // Keeps "Close" 8 px from the right edge at its current height.
    Button1->move(width() - Button1->width() - CLOSE_BUTTON_MARGIN, Button1->y());
    // Worked: a width of 429 gives (429 − 49) / 2 = 190 for the activity column, in place of the
    // constructor's 177; the call column's stretch takes the rest.
    ActivityBox->setFixedWidth((width() - TimeBox->width()) / 2);
}

void TCallList::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window lives as long as the program.
    event->ignore();
    // Button1Click stores the position before it hides.
    Button1Click();
}

void TCallList::showEvent(QShowEvent* event) {
    // Set before the restore, so a later Close stores the full position and not only the size.
    shown_ = true;
    // An exception must not leave an event handler. A stored number that does not convert was
    // reported when the settings were loaded; the readable ones are restored all the same.
    try {
        RestorePosition();
    } catch (const ConfigConversionError&) {
    }
    QDockWidget::showEvent(event);
}

void TCallList::resizeEvent(QResizeEvent* event) {
    // The base class resizes first, so FormResize reads the new width.
    QDockWidget::resizeEvent(event);
    FormResize();
}

} // namespace cw
