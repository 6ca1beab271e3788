/*
 * Paints the program icon into a transparent 32 by 32 pixmap: an antialiased rounded square with
 * no outline, and a small circle beside a wider rounded bar on top of it.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace kesp {

QIcon ProgramIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x68));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    painter.setBrush(QColor(0xff, 0xd7, 0x40));
    painter.drawEllipse(QRectF(5, 13, 6, 6));
    painter.drawRoundedRect(QRectF(14, 13, 13, 6), 3, 3);
    // Ends the painting so that the pixmap is no longer being painted when the icon is built from
    // it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace kesp
