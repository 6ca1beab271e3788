// The pad window's layout on every resize: the window's own minimum size, the pad's minimum
// height, the bottom bar laid out from right to left, the comment's width in the top bar and the
// progress bar's width.
#include "common/rounding.h"
#include "station/calllist.h"
#include "station/cwpad.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace cw {

namespace {

constexpr int GAP = 3;           // between neighbours of the bottom bar
constexpr int COMMENT_MARGIN = 10; // between the comment's right edge and the pad's
// Narrower than these, the comment and the progress bar would be of no use.
constexpr int COMMENT_MINIMUM = 60;
constexpr int PROGRESS_MINIMUM = 40;
constexpr int PAD_MINIMUM = 40; // the pad's least height at the window's least height

// Puts w with its right edge GAP left of x, centred in a bar of height barHeight.
void PlaceLeftOf(QWidget* w, int x, int barHeight) {
    w->move(x - GAP - w->width(), (barHeight - w->height()) / 2);
}

} // namespace

int Tcwpad::BottomBarMinimumWidth() const {
    const int channel = qMax(sbChannel->width(), cbOVChannels->width());
    const int controls = Panel5->width() + Panel4->width() + bSend->width() + bClearOV->width() + bStopPlay->width() +
                         channel + PROGRESS_MINIMUM;
    const QMargins frame = Panel3->contentsMargins();
    return frame.left() + controls + 6 * GAP + frame.right();
}

void Tcwpad::FormResize() {
    // The window's least size is its own, not its layout's: the pad's minimum below follows the
    // window's height, and as the layout's it would hold every shrink to two thirds of the last
    // height. Its least width keeps the comment and every control of the bottom bar usable,
    // also beside a docked station list, which the layout's least width takes in.
    Panel1->setMinimumWidth(Panel1->minimumSizeHint().width() + COMMENT_MARGIN);
    Panel3->setMinimumWidth(BottomBarMinimumWidth());
    setMinimumSize(layout()->minimumSize().width(),
                   qMax(Panel1->height() + Panel3->height() + PAD_MINIMUM, DockedListHeight()));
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
    eComment->setMaximumWidth(qMax(COMMENT_MINIMUM, MorsePad->width() - eComment->x() - COMMENT_MARGIN));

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
