/*
 * Builds the fixed-size splash box: a sunken panel whose grid holds the icon across two rows
 * beside the bold name and the version, with the wrapped comment spanning both columns below. The
 * constructor starts a timer owned by the dialog, and its first timeout runs Timer1Timer, which
 * closes the box kShowMs after construction.
 */
#include "About.h"

#include "ProgramIcon.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kesp {

namespace {

// A pixelSize of zero or less keeps the inherited size; bold is set either way, so false also
// clears a bold inherited from the parent.
QLabel* makeLabel(const QString& name, const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), Timer1(new QTimer(this)) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(295, 151);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(ProgramIcon().pixmap(32, 32));

    auto* grid = new QGridLayout(panel);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(makeLabel("ProductName", "Kesp", 16, true, panel), 0, 1);
    grid->addWidget(makeLabel("Version", "Version 1.5", 16, false, panel), 1, 1);
    auto* notice = makeLabel(
        "Comments", "Editor of the Morse definition library\nthat the Dalvo station loads.", 0, false, panel);
    notice->setWordWrap(true);
    grid->addWidget(notice, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);

    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kShowMs);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);
    Timer1->start();
}

void TAboutBox::Timer1Timer() {
    // The timer repeats unless made single-shot, so it is stopped first to keep the timeout from
    // firing again.
    Timer1->stop();
    close();
}

} // namespace kesp
