/*
 * Builds the start-up splash box: a framed panel with a standard volume icon and the product name
 * in a larger bold font, always on top and not modal, centred on the primary screen. A two-second
 * timer starts in the constructor, and its first tick stops the timer and hides the box.
 */
#include "aboutbox.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace cw {

namespace {
constexpr int HIDE_AFTER_MS = 2000;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setModal(false);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
    ProductName = new QLabel("DALVO v1.49", panel);
    ProductName->setObjectName("ProductName");
    QFont big = ProductName->font();
    // Six points above the label's default size.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProductName->setFont(big);

    auto* row = new QHBoxLayout(panel);
    row->addWidget(icon);
    row->addWidget(ProductName, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    // The box takes its final size first, so the centring below uses its real rect; with no
    // primary screen it keeps its default place.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Enabled from creation: the two seconds run from the moment the box exists.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(HIDE_AFTER_MS);
    connect(Timer1, &QTimer::timeout, this, &TAboutBox::Timer1Timer);
    Timer1->start();
}

void TAboutBox::Timer1Timer() {
    // A QTimer repeats unless stopped: stopping it here makes the hide happen only once.
    Timer1->stop();
    hide();
}

} // namespace cw
