/*
 * Supplies the tool bar's icons. ToolButtonIcon asks the desktop icon theme for the name that
 * ThemeName gives, and passes Drawn's picture as the fallback that QIcon::fromTheme returns when
 * the theme lacks that name. Drawn paints on a transparent 32-pixel square with the painter scaled
 * by two, so each Draw function works on a 16-unit grid with (8, 8) at the centre. Each Draw
 * function sets the pen and brush it needs first, because the painter keeps whatever the previous
 * step left. The fallback is painted on every call, even when the theme has the icon, because the
 * argument is built before fromTheme runs.
 */
#include "station/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace cw {

namespace {

// Drawn scales by ICON_SIZE / 16.0, which is 2 here, so grid point (8, 8) becomes pixel (16, 16).
constexpr int ICON_SIZE = 32; // drawn on a 16-unit grid, scaled, so it stays sharp when shrunk

// Every enumerator has a case, so the final empty return serves only a value outside the
// enumeration.
const char* ThemeName(ToolIcon which) {
    switch (which) {
    case ToolIcon::Connect: return "network-transmit-receive";
    case ToolIcon::Users: return "system-users";
    case ToolIcon::WebPage: return "internet-web-browser";
    case ToolIcon::OpenFile: return "document-open";
    case ToolIcon::Print: return "document-print";
    case ToolIcon::Font: return "preferences-desktop-font";
    case ToolIcon::Settings: return "preferences-system";
    case ToolIcon::Volume: return "audio-volume-high";
    case ToolIcon::Help: return "help-contents";
    case ToolIcon::Library: return "accessories-text-editor";
    }
    return "";
}

const QColor INK(50, 50, 50);
const QColor PAPER(250, 250, 245);
const QColor BLUE(52, 101, 164);
const QColor GREEN(78, 154, 6);
const QColor AMBER(237, 180, 40);

void DrawConnect(QPainter& p) {
    // An antenna mast sending waves both ways.
    p.setPen(QPen(INK, 1.4));
    p.drawLine(QPointF(8, 6), QPointF(8, 15));
    p.drawLine(QPointF(5, 15), QPointF(11, 15));
    p.setBrush(INK);
    p.drawEllipse(QPointF(8, 6), 1.3, 1.3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BLUE, 1.3));
    // drawArc takes angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // first arc covers 120° to 180°, upper left of the mast's tip, and the second covers -60° to
    // 0°, lower right. The radii 3.5 and 6.0 give two rings on each side.
    for (const double r : {3.5, 6.0}) {
        p.drawArc(QRectF(8 - r, 6 - r, 2 * r, 2 * r), 120 * 16, 60 * 16);
        p.drawArc(QRectF(8 - r, 6 - r, 2 * r, 2 * r), -60 * 16, 60 * 16);
    }
}

// Draws a head of radius 2.2 centred on (x, y) and a shoulder dome 8 units wide that is closed
// along y + 8, filled with c and outlined in thin ink.
void DrawPerson(QPainter& p, double x, double y, const QColor& c) {
    p.setPen(QPen(INK, 0.8));
    p.setBrush(c);
    p.drawEllipse(QPointF(x, y), 2.2, 2.2);
    QPainterPath body;
    body.moveTo(x - 4, y + 8);
    body.cubicTo(x - 4, y + 2.5, x + 4, y + 2.5, x + 4, y + 8);
    body.closeSubpath();
    p.drawPath(body);
}

void DrawUsers(QPainter& p) {
    // The back figure is drawn first, lighter and higher, so the front figure at (5.5, 6.5) paints
    // over the part where they overlap.
    DrawPerson(p, 10.5, 4.5, BLUE.lighter(140));
    DrawPerson(p, 5.5, 6.5, BLUE);
}

void DrawWebPage(QPainter& p) {
    // A globe.
    p.setPen(QPen(BLUE, 1.2));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3, 6.5);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    // At y 4.8 and 11.2 the circle's half-width is about 5.66, so these latitude lines stop just
    // inside the rim.
    p.drawLine(QPointF(2.6, 4.8), QPointF(13.4, 4.8));
    p.drawLine(QPointF(2.6, 11.2), QPointF(13.4, 11.2));
}

void DrawOpenFile(QPainter& p) {
    // An open folder with a sheet in it.
    p.setPen(QPen(INK, 0.9));
    // The drawing order makes the layers: the back of the folder, then the sheet, then the front
    // flap, which covers the sheet below y 7.
    p.setBrush(AMBER.darker(115));
    p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(6, 3), QPointF(7, 4.5), QPointF(14, 4.5),
                             QPointF(14, 13.5), QPointF(1, 13.5)}));
    p.setBrush(PAPER);
    p.drawRect(QRectF(3.5, 2, 8, 8));
    p.setBrush(AMBER);
    p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(15.5, 7), QPointF(13.5, 13.5), QPointF(1, 13.5)}));
}

void DrawPrint(QPainter& p) {
    // A printer with a sheet coming out.
    p.setPen(QPen(INK, 0.9));
    p.setBrush(PAPER);
    // The sheet going in is drawn before the body so the body hides its lower edge; the sheet
    // coming out is drawn after the body so it shows over it.
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(160, 160, 160));
    p.drawRoundedRect(QRectF(1, 6, 14, 6), 1.2, 1.2);
    p.setBrush(PAPER);
    p.drawRect(QRectF(4, 10, 8, 5));
    p.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
    p.setBrush(GREEN);
    p.drawEllipse(QPointF(12.8, 8), 0.8, 0.8);
}

void DrawFont(QPainter& p) {
    // A serif capital with a smaller one beside it.
    QFont f("Serif");
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(INK);
    p.drawText(QRectF(0, 0, 11, 15), Qt::AlignLeft | Qt::AlignBottom, "A");
    f.setPixelSize(8);
    p.setFont(f);
    p.setPen(BLUE);
    // Both text rectangles end at y 15, so with AlignBottom the two letters share a lower edge.
    // The small letter's rectangle starts at x 9 and overlaps the capital's by two units.
    p.drawText(QRectF(9, 4, 7, 11), Qt::AlignLeft | Qt::AlignBottom, "a");
}

void DrawSettings(QPainter& p) {
    // A cog wheel.
    QPainterPath cog;
    constexpr int TEETH = 8;
    // Makes 16 steps of π/8 each, alternating the outer radius 7 and the inner radius 5.2. For
    // example, step 0 runs from -π/16 to π/16 at radius 7 (a tooth top), and step 1 runs from π/16
    // to 3π/16 at radius 5.2 (a gap). The lineTo from one step's end to the next step's start
    // draws the radial flank between them.
    for (int i = 0; i < 2 * TEETH; ++i) {
        const double r = (i % 2 == 0) ? 7.0 : 5.2;
        const double a0 = (i - 0.5) * std::numbers::pi / TEETH;
        const double a1 = (i + 0.5) * std::numbers::pi / TEETH;
        const QPointF p0(8 + r * std::cos(a0), 8 + r * std::sin(a0));
        const QPointF p1(8 + r * std::cos(a1), 8 + r * std::sin(a1));
        if (i == 0)
            cog.moveTo(p0);
        else
            cog.lineTo(p0);
        cog.lineTo(p1);
    }
    cog.closeSubpath();
    // A QPainterPath fills with the odd-even rule by default, so this circle inside the outline is
    // left empty as the hub hole.
    cog.addEllipse(QPointF(8, 8), 2.2, 2.2);
    p.setPen(QPen(INK, 0.8));
    p.setBrush(QColor(136, 138, 133));
    p.drawPath(cog);
}

void DrawVolume(QPainter& p) {
    // A loudspeaker with sound waves.
    p.setPen(QPen(INK, 0.9));
    p.setBrush(INK.lighter(150));
    p.drawPolygon(QPolygonF({QPointF(1.5, 6), QPointF(4.5, 6), QPointF(8, 2.5), QPointF(8, 13.5),
                             QPointF(4.5, 10), QPointF(1.5, 10)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BLUE, 1.3));
    // Each arc spans -50° to +50° around three o'clock, so the waves open rightward from the
    // speaker's mouth at x 8.
    for (const double r : {3.0, 5.5})
        p.drawArc(QRectF(8 - r, 8 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
}

void DrawHelp(QPainter& p) {
    // A question mark in a blue disc.
    p.setPen(Qt::NoPen);
    p.setBrush(BLUE);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    QFont f("Sans");
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "?");
}

void DrawLibrary(QPainter& p) {
    // An open book with a dot and a dash on its pages: the Morse definitions.
    p.setPen(QPen(INK, 0.9));
    p.setBrush(PAPER);
    // Draws two pages that meet along the spine at x 8, each rising 1.5 units from the spine
    // toward its outer edge.
    p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(1, 2.5), QPointF(1, 13), QPointF(8, 14.5)}));
    p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(15, 2.5), QPointF(15, 13), QPointF(8, 14.5)}));
    p.setBrush(INK);
    p.drawEllipse(QPointF(4.5, 8.5), 1.1, 1.1);
    // The round cap gives the dash rounded ends, which sets it apart from the dot.
    p.setPen(QPen(INK, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 8.5), QPointF(13, 8.5));
}

QIcon Drawn(ToolIcon which) {
    QPixmap pm(ICON_SIZE, ICON_SIZE);
    // A new QPixmap's contents are undefined, so it is cleared to transparent first, leaving only
    // the drawing visible around the edges.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(ICON_SIZE / 16.0, ICON_SIZE / 16.0);
    // This switch has no default, so a value outside the enumeration yields a transparent icon.
    switch (which) {
    case ToolIcon::Connect: DrawConnect(p); break;
    case ToolIcon::Users: DrawUsers(p); break;
    case ToolIcon::WebPage: DrawWebPage(p); break;
    case ToolIcon::OpenFile: DrawOpenFile(p); break;
    case ToolIcon::Print: DrawPrint(p); break;
    case ToolIcon::Font: DrawFont(p); break;
    case ToolIcon::Settings: DrawSettings(p); break;
    case ToolIcon::Volume: DrawVolume(p); break;
    case ToolIcon::Help: DrawHelp(p); break;
    case ToolIcon::Library: DrawLibrary(p); break;
    }
    return QIcon(pm);
}

} // namespace

QIcon ToolButtonIcon(ToolIcon which) {
    return QIcon::fromTheme(QString::fromLatin1(ThemeName(which)), Drawn(which));
}

} // namespace cw
