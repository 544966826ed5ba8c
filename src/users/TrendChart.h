#pragma once
// A strip chart: values enter at the right end and the older ones move left; the last
// `Divisions` of them are drawn over a grid, as a line or as bars, with an optional second
// series. Values are drawn clamped to 0..100. A screen reader gets the chart's accessible name
// and a description listing the values drawn.

#include "users/StripChart.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace vexamo {

class TrendChart : public QWidget {
    Q_OBJECT
  public:
    enum class Style { Line, Bar };

    explicit TrendChart(QWidget* parent = nullptr);

    void Add(int value);
    void AddBase(int value);
    void Clear();
    void ClearBase();
    void SetDivisions(int divisions); // 2..100
    int Divisions() const { return model_.Divisions(); }
    // Pixels between vertical grid lines at the chart's present width, at least 1.
    int GridStep() const;

    void SetStyle(Style style);
    // How the second series is drawn: not at all, as a second line of its own colour, or as
    // a filled area behind the main series.
    enum class BaseStyle { None, Line, Area };
    void SetBaseStyle(BaseStyle style);
    // Each value of the main series printed in the text colour.
    void SetPrintValues(bool on);
    void SetColors(const QColor& background, const QColor& grid, const QColor& series,
                   const QColor& base, const QColor& text);
    // Names of the series in the accessible description; an empty base name leaves the second
    // series out of it.
    void SetSeriesNames(const QString& main, const QString& base);

    const StripChartModel& Model() const { return model_; }
    QSize minimumSizeHint() const override { return {40, 40}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Changed();
    QString Describe() const;

    StripChartModel model_;
    Style style_ = Style::Line;
    BaseStyle baseStyle_ = BaseStyle::None;
    bool printValues_ = false;
    QColor background_ = Qt::black;
    QColor grid_ = QColor(0, 0, 128);
    QColor series_ = QColor(0, 255, 0);
    QColor base_ = QColor(255, 0, 0);
    QColor text_ = Qt::white;
    QString mainName_;
    QString baseName_;
};

} // namespace vexamo
