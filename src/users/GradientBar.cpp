#include "users/GradientBar.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vexamo {

namespace {
constexpr int kMargin = 3;
const QColor kTubeOutline(70, 70, 70);
} // namespace

GradientBar::GradientBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    Changed();
}

void GradientBar::SetMaximum(int maximum) {
    maximum_ = std::max(1, maximum);
    Changed();
}

void GradientBar::SetPosition(int position) {
    position_ = position;
    Changed();
}

int GradientBar::DrawnPosition() const {
    return std::clamp(position_, 0, maximum_);
}

void GradientBar::Changed() {
    setAccessibleDescription(QString::number(DrawnPosition()));
    update();
}

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect tube(kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin);
    if (tube.width() < 2 || tube.height() < 2)
        return;
    const int cap = std::clamp(tube.width() / 3, 2, 8); // height of the cylinder's ellipses

    painter.setRenderHint(QPainter::Antialiasing);
    // The empty tube: its outline only, the inside stays black.
    painter.setPen(kTubeOutline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(tube).adjusted(0.5, 0.5, -0.5, -0.5), tube.width() / 2.0,
                            cap / 2.0);

    const int filled = DrawnPosition() * (tube.height() - cap) / maximum_;
    if (filled <= 0)
        return;
    const int top = tube.bottom() - cap / 2 - filled;
    const QRect body(tube.left(), top, tube.width(), tube.bottom() - top + 1);

    // The colour runs with the height of the whole tube, so a value always has the same colour.
    QLinearGradient colour(0, tube.bottom(), 0, tube.top());
    colour.setColorAt(0, kLowColor);
    colour.setColorAt(1, kHighColor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(body, tube.width() / 2.0, cap / 2.0);

    // Shading across the width makes it read as a cylinder: dark at the sides, a highlight
    // left of the middle.
    QLinearGradient shade(tube.left(), 0, tube.right(), 0);
    shade.setColorAt(0, QColor(0, 0, 0, 150));
    shade.setColorAt(0.35, QColor(255, 255, 255, 60));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    painter.setBrush(shade);
    painter.drawRoundedRect(body, tube.width() / 2.0, cap / 2.0);

    // The level's surface.
    painter.setBrush(colour);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.drawEllipse(QRectF(tube.left() + 0.5, top - cap / 2.0, tube.width() - 1.0, cap));
}

} // namespace vexamo
