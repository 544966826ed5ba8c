/*
 * Draws a StripChartModel as a widget and keeps its accessible description in step with the data.
 * Each data mutator forwards to model_ and then calls Changed, which rebuilds the description and
 * schedules a repaint; the style and colour setters only repaint. paintEvent draws, in order, the
 * background, the grid, the second series, the main series as a line or bars, and optionally the
 * main values as text.
 */
#include "users/TrendChart.h"

#include <QFontInfo>
#include <QPainter>
#include <QPolygon>
#include <QStringList>

#include <optional>

namespace vexamo {

using namespace chart_geometry;

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives the accessible description its empty-chart text before any value is added.
    Changed();
}

void TrendChart::Add(int value) {
    model_.Add(value);
    Changed();
}

void TrendChart::AddBase(int value) {
    model_.AddBase(value);
    Changed();
}

void TrendChart::Clear() {
    model_.Clear();
    Changed();
}

void TrendChart::ClearBase() {
    model_.ClearBase();
    Changed();
}

void TrendChart::SetDivisions(int divisions) {
    model_.SetDivisions(divisions);
    Changed();
}

int TrendChart::GridStep() const {
    return chart_geometry::GridStep(width(), model_.Divisions());
}

void TrendChart::SetStyle(Style style) {
    style_ = style;
    update();
}

void TrendChart::SetBaseStyle(BaseStyle style) {
    baseStyle_ = style;
    update();
}

void TrendChart::SetPrintValues(bool on) {
    printValues_ = on;
    update();
}

void TrendChart::SetColors(const QColor& background, const QColor& grid, const QColor& series,
                           const QColor& base, const QColor& text) {
    background_ = background;
    grid_ = grid;
    series_ = series;
    base_ = base;
    text_ = text;
    update();
}

void TrendChart::SetSeriesNames(const QString& main, const QString& base) {
    mainName_ = main;
    baseName_ = base;
    Changed();
}

void TrendChart::Changed() {
    setAccessibleDescription(Describe());
    update();
}

QString TrendChart::Describe() const {
    // Lists the last `added` entries of `shown`, oldest first; with none it reads "sin datos", and
    // a non-empty name is put in front of the list.
    auto list = [](const QString& name, const std::vector<int>& shown, int added) {
        QStringList values;
        for (std::size_t i = shown.size() - static_cast<std::size_t>(added); i < shown.size(); ++i)
            values << QString::number(shown[i]);
        const QString text =
            values.isEmpty() ? QStringLiteral("sin datos") : values.join(QStringLiteral(", "));
        return name.isEmpty() ? text : name + QStringLiteral(": ") + text;
    };
    QString description = list(mainName_, model_.Shown(), model_.ShownAdded());
    if (!baseName_.isEmpty())
        description +=
            QStringLiteral(". ") + list(baseName_, model_.ShownBase(), model_.ShownAddedBase());
    return description;
}

namespace {

// Printed values are 7 points high, or smaller down to a legible minimum when the cells are
// narrow. The size is chosen for the widest value a chart can show, so that every value prints
// in one size, or none does, whatever is on the chart.
constexpr int kValuePoints = 7;
constexpr int kMinValuePixels = 6;

// Starts at kValuePoints and shrinks one pixel at a time until the widest value's text fits the
// cell width; returns nullopt once the size would drop under kMinValuePixels. Example: if 7 points
// renders at 9 pixels, the sizes tried are 9, 8, 7 and 6.
std::optional<QFont> ValueFont(QFont font, int cellWidth) {
    font.setPointSize(kValuePoints);
    const QString widest = QString::number(StripChartModel::kMaxValue);
    for (int pixels = QFontInfo(font).pixelSize(); pixels >= kMinValuePixels; --pixels) {
        if (QFontMetrics(font).horizontalAdvance(widest) <= cellWidth)
            return font;
        font.setPixelSize(pixels - 1);
    }
    return std::nullopt;
}

} // namespace

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), background_);
    // Charts under three pixels in either direction show only the background.
    if (w < 3 || h < 3)
        return;

    const int divisions = model_.Divisions();
    const int step = GridStep();
    painter.setPen(grid_);
    // Vertical lines on the cell edges, from the right; the step is at least one pixel.
    for (int x = w - 1; x >= 0; x -= step)
        painter.drawLine(x, 1, x, h - 2);
    // Horizontal lines every 10 units from kMinValue up to kMaxValue, placed by the same ValueY as
    // the series.
    for (int v = StripChartModel::kMinValue; v <= StripChartModel::kMaxValue; v += 10) {
        const int y = ValueY(v, h);
        painter.drawLine(1, y, w - 2, y);
    }

    const std::vector<int> shown = model_.Shown();
    const std::vector<int> shownBase = model_.ShownBase();
    // Reads the first `divisions` values of the series, one point per cell centre.
    auto line = [&](const std::vector<int>& values) {
        QPolygon points;
        for (int i = 0; i < divisions; ++i)
            points << QPoint(CellCentre(i, w, divisions),
                             ValueY(values[static_cast<std::size_t>(i)], h));
        return points;
    };

    // The second series first, so that the main one stays on top where they meet.
    if (baseStyle_ == BaseStyle::Line) {
        painter.setPen(QPen(base_, 2));
        painter.drawPolyline(line(shownBase));
    } else if (baseStyle_ == BaseStyle::Area) {
        QPolygon area = line(shownBase);
        // The area closes along the zero line, from the last cell's centre back to the first, so
        // the fill runs from the series down to value 0.
        area << QPoint(CellCentre(divisions - 1, w, divisions), ValueY(0, h))
             << QPoint(CellCentre(0, w, divisions), ValueY(0, h));
        painter.setPen(Qt::NoPen);
        painter.setBrush(base_);
        painter.drawPolygon(area);
        painter.setBrush(Qt::NoBrush);
    }

    if (style_ == Style::Line) {
        painter.setPen(QPen(series_, 2));
        painter.drawPolyline(line(shown));
    } else {
        // Cells of four pixels or more keep a one-pixel gap on each side of the bar; narrower
        // cells draw bars edge to edge. Example: step 10 gives bars 8 pixels wide.
        const int gap = step >= 4 ? 1 : 0;
        for (int i = 0; i < divisions; ++i) {
            const int v = shown[static_cast<std::size_t>(i)];
            // Zero and negative values draw no bar.
            if (v <= 0)
                continue;
            const int top = ValueY(v, h);
            painter.fillRect(CellLeft(i, w, divisions) + gap, top, step - 2 * gap,
                             ValueY(0, h) - top + 1, series_);
        }
    }

    if (!printValues_)
        return;
    const std::optional<QFont> small = ValueFont(font(), step);
    if (!small)
        return; // cells too narrow for any legible value
    painter.setFont(*small);
    painter.setPen(text_);
    const QFontMetrics metrics(*small);
    // Only the last ShownAdded() cells get printed values, the same values Describe lists.
    const int first = divisions - model_.ShownAdded();
    for (int i = first; i < divisions; ++i) {
        const QString text = QString::number(shown[static_cast<std::size_t>(i)]);
        const int anchor = ValueY(shown[static_cast<std::size_t>(i)], h);
        // Above the bar or point when there is room, else just inside its top.
        const int top = anchor - metrics.height() >= 1 ? anchor - metrics.height() : anchor + 1;
        painter.drawText(QRect(CellLeft(i, w, divisions), top, step, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
}

} // namespace vexamo
