/*
 * Draws the program's picture and the printer and PDF icons with QPainter. Each Draw function
 * scales every coordinate and pen by the side length `s`, so one drawing serves any size. Drawn
 * gives a drawing a transparent, antialiased square pixmap. ThemedOrDrawn asks the current icon
 * theme first, and only when the theme lacks the name does it build a QIcon from drawings at five
 * fixed sizes. ProgramPicture skips the theme and draws at whatever size is asked.
 */
#include "platform/Icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>

namespace vexamo {

namespace {

using DrawPicture = void (*)(QPainter& painter, qreal size);

// `draw` on a transparent square of `size` pixels, smoothed.
QPixmap Drawn(int size, DrawPicture draw) {
    QPixmap picture(size, size);
    // A new QPixmap's contents are undefined, so the fill is what keeps the corners outside the
    // drawing transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, size);
    // Painting is ended here, before the pixmap is returned, rather than left to the painter's
    // destructor.
    painter.end();
    return picture;
}

// The theme's icon `name`; where the theme has none, `draw` at the usual sizes.
QIcon ThemedOrDrawn(const QString& name, DrawPicture draw) {
    // QIcon::fromTheme gives a null icon when the current theme has no icon of that name.
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    QIcon drawn;
    // QIcon picks the closest of these pixmaps for whatever size a toolbar or menu asks.
    for (int size : {16, 22, 24, 32, 48})
        drawn.addPixmap(Drawn(size, draw));
    return drawn;
}

// A sheet of paper with a ticked answer box.
void DrawProgram(QPainter& painter, qreal s) {
    // Pen width follows the size: 1 px at s = 32, 0.5 px at s = 16.
    painter.setPen(QPen(QColor(60, 60, 90), s / 32));
    painter.setBrush(QColor(255, 253, 235));
    // The sheet spans 0.15–0.85 across and 0.06–0.94 down; at s = 16 that is x 2.4 to 13.6.
    painter.drawRoundedRect(QRectF(s * 0.15, s * 0.06, s * 0.70, s * 0.88), s / 16, s / 16);
    painter.setPen(QPen(QColor(150, 150, 170), s / 40));
    for (int line = 0; line < 3; ++line) {
        // Rows fall at 0.22, 0.34 and 0.46 of s, all above the answer box, which starts at 0.58.
        const qreal y = s * (0.22 + 0.12 * line);
        painter.drawLine(QPointF(s * 0.26, y), QPointF(s * 0.74, y));
    }
    painter.setPen(QPen(QColor(60, 60, 90), s / 40));
    painter.setBrush(Qt::white);
    const QRectF box(s * 0.28, s * 0.58, s * 0.24, s * 0.24);
    painter.drawRect(box);
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.15, box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.45, box.bottom() - box.height() * 0.1);
    // The long stroke ends outside the box, above it and to its right.
    tick.lineTo(box.right() + box.width() * 0.45, box.top() - box.height() * 0.35);
    painter.setPen(QPen(QColor(0, 140, 60), s / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}

void DrawPrinter(QPainter& painter, qreal s) {
    const QColor ink(60, 60, 70);
    painter.setPen(QPen(ink, s / 24));
    // The sheet going in at the top, the body, and the printed sheet coming out.
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.30));
    painter.setBrush(QColor(170, 175, 185));
    painter.drawRoundedRect(QRectF(s * 0.08, s * 0.34, s * 0.84, s * 0.38), s / 14, s / 14);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.26, s * 0.58, s * 0.48, s * 0.34));
    painter.setPen(QPen(QColor(150, 150, 160), s / 32));
    painter.drawLine(QPointF(s * 0.34, s * 0.70), QPointF(s * 0.66, s * 0.70));
    painter.drawLine(QPointF(s * 0.34, s * 0.80), QPointF(s * 0.60, s * 0.80));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 160, 70));
    // A green light on the right of the body, radius s/20.
    painter.drawEllipse(QPointF(s * 0.80, s * 0.46), s / 20, s / 20);
}

// A page with a red band marked "PDF".
void DrawPdfPage(QPainter& painter, qreal s) {
    painter.setPen(QPen(QColor(90, 90, 100), s / 24));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRect(QRectF(s * 0.06, s * 0.50, s * 0.88, s * 0.34));
    QFont font;
    // Text is 30% of the side, never under 5 px: s = 16 gives 4.8, truncated to 4, raised to 5; s
    // = 48 gives 14.
    font.setPixelSize(std::max(5, static_cast<int>(s * 3 / 10)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Centred in the same rectangle as the red band, so the letters sit on it.
    painter.drawText(QRectF(s * 0.06, s * 0.50, s * 0.88, s * 0.34), Qt::AlignCenter,
                     QStringLiteral("PDF"));
}

} // namespace

// Never consults the icon theme; always the drawing.
QPixmap ProgramPicture(int size) {
    return Drawn(size, DrawProgram);
}

QIcon PrinterIcon() {
    return ThemedOrDrawn(QStringLiteral("document-print"), DrawPrinter);
}

QIcon PdfIcon() {
    return ThemedOrDrawn(QStringLiteral("application-pdf"), DrawPdfPage);
}

} // namespace vexamo
