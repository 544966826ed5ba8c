#pragma once
// The bar chart of "Puntos débiles": one horizontal bar per subject, as long as the points the
// exam is expected to cost in it, drawn like the history charts (teal bars on black, a navy
// grid, names and values in white). A screen reader gets the chart's accessible name and a
// description listing every subject with its values.

#include <QString>
#include <QWidget>

#include <vector>

namespace vexamo {

class WeakPointsChart : public QWidget {
    Q_OBJECT
  public:
    struct Bar {
        QString name;
        double value = 0; // points; drawn from 0
        QString label;    // printed at the bar's end ("8,0")
        QString spoken;   // the bar in the accessible description
    };

    explicit WeakPointsChart(QWidget* parent = nullptr);

    // The bars, top to bottom. The scale runs from 0 to the largest value (at least 1).
    void SetBars(std::vector<Bar> bars);
    const std::vector<Bar>& Bars() const { return bars_; }
    // Grid lines every this many points at the present scale.
    double GridStep() const;

    QSize minimumSizeHint() const override { return {120, 60}; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double Maximum() const;

    std::vector<Bar> bars_;
};

} // namespace vexamo
