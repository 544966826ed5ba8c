/*
 * Draws a week-by-week mark forecast. SetPoints stores the points, rebuilds the accessible
 * description and asks for a repaint. paintEvent maps marks onto the widget between Bottom() and
 * 10, draws the grid, fills the band between each shown point's high and low, and draws the median
 * line over it. Points without enough data are named in the description but left out of the
 * drawing, so shown points are spaced evenly whatever their week.
 */
#include "learning/ForecastChart.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vexamo {

// The Spanish locale puts a comma before the decimals, so 7.25 becomes "7,25".
QString MarkText(double mark) {
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(mark, 'f', 2);
}

ForecastChart::ForecastChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Previsión por semanas"));
    setFocusPolicy(Qt::TabFocus); // a screen reader reaches the description from the keyboard
    // Running SetPoints on an empty list makes the description "Sin datos" from the start.
    SetPoints({});
}

// Starts at 0 and can only move down: a low of -1.3 floors to -2, while positive lows leave 0.
// Points without enough data never move it.
double ForecastChart::Bottom() const {
    double bottom = 0;
    for (const ForecastPoint& p : points_)
        if (p.enoughData)
            bottom = std::min(bottom, std::floor(p.low));
    return bottom;
}

void ForecastChart::SetPoints(std::vector<ForecastPoint> points) {
    points_ = std::move(points);
    QStringList parts;
    int week = 0;
    for (const ForecastPoint& p : points_) {
        // Every point counts towards the week number, including those without data, so numbers
        // follow the stored order.
        ++week;
        if (!p.enoughData)
            parts << QStringLiteral("semana %1: faltan datos").arg(week);
        else
            parts << QStringLiteral("semana %1: %2 (entre %3 y %4)")
                         .arg(week)
                         .arg(MarkText(p.median), MarkText(p.low), MarkText(p.high));
    }
    setAccessibleDescription(parts.isEmpty() ? QStringLiteral("Sin datos")
                                             : parts.join(QStringLiteral("; ")));
    update();
}

void ForecastChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    // The 30-pixel left margin holds the grid labels and the 18-pixel bottom margin leaves room
    // below the lowest line.
    const QRectF area = QRectF(rect()).adjusted(30, 8, -8, -18);
    const double bottom = Bottom();
    const double top = 10;
    // Bottom() is at most 0 and top is 10, so the divisor is never zero. With bottom 0 and a
    // 100-pixel area, mark 5 lands 50 pixels above the bottom; a high of 11 is clamped to the top
    // edge.
    auto yOf = [&](double mark) {
        const double clamped = std::clamp(mark, bottom, top);
        return area.bottom() - (clamped - bottom) / (top - bottom) * area.height();
    };
    // The grid: a line every mark, labelled every other.
    painter.setPen(pal.color(QPalette::Mid));
    // Bottom() is already floored, so the cast is exact. In C++, -3 % 2 is -1, so odd negative
    // marks get no label but -2 does.
    for (int m = static_cast<int>(bottom); m <= 10; ++m) {
        const double y = yOf(m);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        if (m % 2 == 0) {
            painter.setPen(pal.color(QPalette::Text));
            painter.drawText(QRectF(0, y - 8, area.left() - 4, 16),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(m));
            // The pen goes back to the grid colour before the next line is drawn.
            painter.setPen(pal.color(QPalette::Mid));
        }
    }
    std::vector<const ForecastPoint*> shown;
    for (const ForecastPoint& p : points_)
        if (p.enoughData)
            shown.push_back(&p);
    if (shown.empty()) {
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Todavía faltan datos"));
        return;
    }
    // With 3 shown points and a width of 300, step is 150 and x runs left, left+150, left+300. A
    // single point sits in the centre, which avoids dividing by zero.
    const double step = shown.size() > 1 ? area.width() / static_cast<double>(shown.size() - 1) : 0;
    auto xOf = [&](std::size_t i) {
        return shown.size() > 1 ? area.left() + step * static_cast<double>(i) : area.center().x();
    };
    // The outline runs along the highs from left to right and then back along the lows, so closing
    // it gives one polygon. A single point makes a path with no area.
    QPainterPath band;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QPointF at(xOf(i), yOf(shown[i]->high));
        i == 0 ? band.moveTo(at) : band.lineTo(at);
    }
    for (std::size_t i = shown.size(); i-- > 0;)
        band.lineTo(QPointF(xOf(i), yOf(shown[i]->low)));
    band.closeSubpath();
    QColor fill = pal.color(QPalette::Highlight);
    // An alpha of 70 out of 255 lets the grid show through the band.
    fill.setAlpha(70);
    painter.fillPath(band, fill);
    QPen line(pal.color(QPalette::Highlight), 2);
    painter.setPen(line);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QPointF at(xOf(i), yOf(shown[i]->median));
        if (i > 0)
            painter.drawLine(QPointF(xOf(i - 1), yOf(shown[i - 1]->median)), at);
        painter.drawEllipse(at, 2.5, 2.5);
    }
}

} // namespace vexamo
