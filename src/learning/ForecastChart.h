#pragma once
// The forecast of the exam mark week by week: the 80 % interval as a band and the median as a
// line, over a grid of marks from 0 to 10 (lower when a forecast falls below 0). A screen reader
// gets the chart's accessible name and a description listing every week's figures.

#include "learning/ExamForecast.h"

#include <QWidget>
#include <vector>

namespace vexamo {

class ForecastChart : public QWidget {
    Q_OBJECT
  public:
    explicit ForecastChart(QWidget* parent = nullptr);

    void SetPoints(std::vector<ForecastPoint> points);
    const std::vector<ForecastPoint>& Points() const { return points_; }
    // The lowest mark the grid shows: 0, or below it when a forecast is negative.
    double Bottom() const;

    QSize minimumSizeHint() const override { return {200, 120}; }
    QSize sizeHint() const override { return {460, 180}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<ForecastPoint> points_;
};

// "7,25": a mark as the windows show it, with two decimals and a comma.
QString MarkText(double mark);

} // namespace vexamo
