#include "calllist.h"

#include "common/ConfigForm.h"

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

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollBox1");
    scroll->setWidgetResizable(true);
    auto* columns = new QWidget(scroll);
    TimeBox = MakeColumn("TimeBox", columns);
    TimeBox->setFixedWidth(49);
    CallBox = MakeColumn("CallBox", columns);
    ActivityBox = MakeColumn("ActivityBox", columns);
    ActivityBox->setFixedWidth(177);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(TimeBox);
    row->addWidget(CallBox, 1);
    row->addWidget(ActivityBox);
    scroll->setWidget(columns);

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
    outer->addWidget(scroll, 1);
    outer->addWidget(bottom);

    connect(bClear, &QPushButton::clicked, this, &TCallList::bClearClick);
    connect(Button1, &QPushButton::clicked, this, &TCallList::Button1Click);
}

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

void TCallList::bClearClick() {
    CallBox->clear();
    TimeBox->clear();
    ActivityBox->clear();
}

void TCallList::ShowUser() {
    const QString call = getCallsign_ ? getCallsign_() : QString();
    int selected = -1;
    for (int i = 0; i < CallBox->count(); ++i) {
        if (CallBox->item(i)->text() == call)
            selected = i;
    }
    for (QListWidget* box : {TimeBox, CallBox, ActivityBox}) {
        box->setCurrentRow(selected < box->count() ? selected : -1);
        if (selected < 0)
            box->clearSelection();
    }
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
