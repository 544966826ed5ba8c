/*
 * Draws one horizontal bar per entry, top to bottom, on a scale from 0 to the largest value (never
 * below 1), with navy grid lines at a round step, names on the left and each label just after its
 * bar. SetBars replaces the bars, rebuilds the spoken description and asks for a new size and a
 * repaint. paintEvent works out the whole layout again from the widget's current size on each
 * paint.
 */
#include "learning/TFormPuntosDebilesChart.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vexamo {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
constexpr int kRowHeight = 18;
constexpr int kMargin = 4;

} // namespace

WeakPointsChart::WeakPointsChart(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole rectangle black first, so Qt need not clear the background before
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts with no bars, so the accessible description reads "sin datos" from the start.
    SetBars({});
}

void WeakPointsChart::SetBars(std::vector<Bar> bars) {
    bars_ = std::move(bars);
    QStringList spoken;
    for (const Bar& bar : bars_)
        spoken << bar.spoken;
    setAccessibleDescription(spoken.isEmpty() ? QStringLiteral("sin datos")
                                              : spoken.join(QStringLiteral("; ")));
    // sizeHint depends on the number of bars, so the layout must be told the size may have
    // changed.
    updateGeometry();
    update();
}

double WeakPointsChart::Maximum() const {
    // Starting at 1 keeps the divisions below away from zero and stops small losses from filling
    // the whole width.
    double maximum = 1;
    for (const Bar& bar : bars_)
        maximum = std::max(maximum, bar.value);
    return maximum;
}

double WeakPointsChart::GridStep() const {
    // 1, 2 or 5 times a power of ten, so that the grid has at most ten lines.
    const double maximum = Maximum();
    // Example: maximum 8 gives log10(0.8) ≈ −0.1, floor −1, step 0.1; 8/0.1 = 80 and 8/0.5 = 16
    // are over 10, 8/1 = 8 is not, so lines fall every 1 point.
    double step = std::pow(10.0, std::floor(std::log10(maximum / 10)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0})
        if (maximum / (step * factor) <= 10)
            return step * factor;
    return step * 10;
}

QSize WeakPointsChart::sizeHint() const {
    // An empty chart still asks for one row's height.
    const int rows = std::max<int>(1, static_cast<int>(bars_.size()));
    return {400, 2 * kMargin + rows * kRowHeight};
}

void WeakPointsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (bars_.empty() || width() < 20 || height() < 10)
        return;

    const QFontMetrics metrics = fontMetrics();
    int nameWidth = 0;
    for (const Bar& bar : bars_)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(bar.name));
    // Names may take at most a third of the width; longer ones are elided below.
    nameWidth = std::min(nameWidth, width() / 3);
    // Room after each bar for a label as wide as "000,0".
    const int valueWidth = metrics.horizontalAdvance(QStringLiteral("000,0")) + kMargin;
    const int left = kMargin + nameWidth + kMargin;
    const int span = std::max(1, width() - left - valueWidth - kMargin);
    const double maximum = Maximum();
    // Rows shrink so that every bar fits the height, but never below 4 pixels or above 18.
    // Example: height 90 with 3 bars gives (90 − 8) / 3 = 27, capped to 18.
    const int rowHeight = std::max(
        4, std::min(kRowHeight, (height() - 2 * kMargin) / static_cast<int>(bars_.size())));
    const int bottom = kMargin + rowHeight * static_cast<int>(bars_.size());

    painter.setPen(kNavy);
    const double step = GridStep();
    // The small tolerance lets the line at the maximum itself be drawn despite rounding in the
    // repeated sums.
    for (double v = 0; v <= maximum + 1e-9; v += step) {
        const int x = left + static_cast<int>(std::lround(v / maximum * span));
        painter.drawLine(x, kMargin, x, bottom);
    }

    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const Bar& bar = bars_[i];
        const int top = kMargin + rowHeight * static_cast<int>(i);
        // Negative values are drawn with zero length, and a zero length draws no bar at all, only
        // the name and the label.
        const int length = static_cast<int>(std::lround(std::max(0.0, bar.value) / maximum * span));
        if (length > 0)
            painter.fillRect(left, top + 2, length, rowHeight - 4, kTeal);
        painter.setPen(Qt::white);
        painter.drawText(QRect(kMargin, top, nameWidth, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(bar.name, Qt::ElideRight, nameWidth));
        // The label follows the bar's end, so it moves with the bar's length.
        painter.drawText(QRect(left + length + kMargin, top, valueWidth, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, bar.label);
    }
}

} // namespace vexamo
