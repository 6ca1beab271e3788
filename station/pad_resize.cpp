// The pad window's layout on every resize: the pad's minimum height, the bottom bar laid out
// from right to left, the comment's width in the top bar and the progress bar's width.
#include "common/rounding.h"
#include "station/cwpad.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace cw {

namespace {

constexpr int GAP = 3;           // between neighbours of the bottom bar
constexpr int COMMENT_MARGIN = 10; // between the comment's right edge and the pad's

// Puts w with its right edge GAP left of x, centred in a bar of height barHeight.
void PlaceLeftOf(QWidget* w, int x, int barHeight) {
    w->move(x - GAP - w->width(), (barHeight - w->height()) / 2);
}

} // namespace

void Tcwpad::FormResize() {
    MorsePad->setMinimumHeight(static_cast<int>(Round(height() / 3.0L)));

    const int bar = Panel3->height();
    const int right = Panel3->contentsRect().right() + 1;
    Panel5->move(right - Panel5->width(), (bar - Panel5->height()) / 2);
    PlaceLeftOf(Panel4, Panel5->x(), bar);
    PlaceLeftOf(bSend, Panel4->x(), bar);
    PlaceLeftOf(bClearOV, bSend->x(), bar);
    PlaceLeftOf(bStopPlay, bClearOV->x(), bar);
    PlaceLeftOf(sbChannel, bStopPlay->x(), bar);
    PlaceLeftOf(cbOVChannels, bStopPlay->x(), bar);

    // A maximum, not a fixed width: the window's own minimum size must not follow the comment.
    eComment->setMaximumWidth(qMax(0, MorsePad->width() - eComment->x() - COMMENT_MARGIN));

    int progressEnd = bStopPlay->x();
    if (sbChannel->isVisibleTo(this)) {
        progressEnd = sbChannel->x();
    } else if (cbOVChannels->isVisibleTo(this)) {
        progressEnd = cbOVChannels->x();
    }
    const int left = Panel3->contentsRect().left();
    pProgress->setGeometry(left, (bar - pProgress->height()) / 2, qMax(0, progressEnd - GAP), pProgress->height());
}

} // namespace cw
