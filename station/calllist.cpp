#include "station/calllist.h"

#include "common/ConfigForm.h"
#include "common/latin1.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cw {

namespace {
constexpr int ITEM_HEIGHT = 13;
constexpr int CLOSE_BUTTON_MARGIN = 8;

QListWidget* MakeColumn(const char* name, QWidget* parent) {
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    box->setUniformItemSizes(true);
    box->setSpacing(0);
    box->setFrameShape(QFrame::NoFrame);
    // The scroll box around the three columns scrolls them; a column never scrolls alone.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setStyleSheet(QString("QListWidget::item { height: %1px; }").arg(ITEM_HEIGHT));
    return box;
}
} // namespace

TCallList::TCallList(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("CallList");
    setWindowTitle("Not Connected");
    resize(429, 243);
    setMinimumWidth(200);
    setMaximumWidth(1200);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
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
    row->addWidget(TimeBox, 0, Qt::AlignTop);
    row->addWidget(CallBox, 1, Qt::AlignTop);
    row->addWidget(ActivityBox, 0, Qt::AlignTop);
    ScrollBox1->setWidget(columns);

    auto* bottom = new QWidget(this);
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
    bClear->setGeometry(4, 4, 61, 25);
    pTime->setGeometry(72, 4, 100, 25);

    auto* outer = new QVBoxLayout(this);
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
    return clock_ ? clock_() : 0;
}

QString TCallList::TimeOfDay() const {
    return (now_ ? now_() : QDateTime::currentDateTime()).toString("hh:mm");
}

// --- Rows -----------------------------------------------------------------------------------

void TCallList::AddCallsign(const QString& callsign) {
    Show(rows_.AddCallsign(QStringToLatin1(callsign), ClockNow(), QStringToLatin1(TimeOfDay())));
}

void TCallList::AddActivity(const QString& callsign, const QString& activity) {
    Show(rows_.AddActivity(QStringToLatin1(callsign), QStringToLatin1(activity), ClockNow(),
                           QStringToLatin1(TimeOfDay())));
}

void TCallList::Show(const RowChange& change) {
    if (change.index < 0)
        return;
    const StationRow& r = rows_.Rows()[change.index];
    const QString texts[] = {Latin1ToQString(r.shownTime), Latin1ToQString(r.callsign), Latin1ToQString(r.activity)};
    QListWidget* boxes[] = {TimeBox, CallBox, ActivityBox};
    for (int column = 0; column < 3; ++column) {
        if (change.inserted)
            boxes[column]->insertItem(change.index, texts[column]);
        else
            boxes[column]->item(change.index)->setText(texts[column]);
    }
    FitColumns();
}

void TCallList::ShowTime() {
    pTime->setText("Time : " + TimeOfDay());
    if (ownCallsign_)
        AddCallsign(ownCallsign_());
    for (const int dropped : rows_.Age(ClockNow())) {
        for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
            delete box->takeItem(dropped);
    }
    FitColumns();
}

void TCallList::ShowUser() {
    const QString call = getCallsign_ ? getCallsign_() : QString();
    SelectRow(rows_.Find(QStringToLatin1(call)));
}

void TCallList::bClearClick() {
    rows_.Clear();
    CallBox->clear();
    TimeBox->clear();
    ActivityBox->clear();
    FitColumns();
}

void TCallList::SelectRow(int row) {
    if (selecting_)
        return;
    selecting_ = true;
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox}) {
        box->setCurrentRow(row);
        if (row < 0)
            box->clearSelection();
    }
    selecting_ = false;
}

void TCallList::FitColumns() {
    const int height = std::max(1, CallBox->count()) * ITEM_HEIGHT;
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox})
        box->setFixedHeight(height + 2 * box->frameWidth());
}

// --- Window ---------------------------------------------------------------------------------

void TCallList::RestorePosition() {
    if (config_)
        config_->GetPosition(this);
}

void TCallList::LoadSettings() {
    RestorePosition();
}

void TCallList::Button1Click() {
    if (config_)
        config_->StorePosition(this);
    hide();
}

void TCallList::FormResize() {
    Button1->move(width() - Button1->width() - CLOSE_BUTTON_MARGIN, Button1->y());
    ActivityBox->setFixedWidth((width() - TimeBox->width()) / 2);
}

void TCallList::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window lives as long as the program.
    event->ignore();
    Button1Click();
}

void TCallList::showEvent(QShowEvent* event) {
    RestorePosition();
    QWidget::showEvent(event);
}

void TCallList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

} // namespace cw
