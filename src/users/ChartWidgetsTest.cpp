// The chart widgets drawn into images: pixels at cell centres, away from any text, so that
// nothing depends on fonts.

#include "users/GradientBar.h"
#include "users/TrendChart.h"

#include <QImage>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

using namespace chart_geometry;

const QColor kBlack(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kTeal(0, 128, 128);

QImage Render(QWidget& widget, QSize size) {
    widget.resize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything the widget leaves unpainted shows
    widget.render(&image);
    return image;
}

QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// 5 cells of 20 pixels, values 0..100 over 101 rows.
constexpr int kWidth = 5 * 20 + 2;
constexpr int kHeight = 103;

TEST(TrendChart, BarsAtCellCentresClampedWithGridBetween) {
    TrendChart chart;
    chart.SetStyle(TrendChart::Style::Bar);
    chart.SetColors(kBlack, kNavy, kTeal, kRed, Qt::white);
    chart.SetDivisions(5);
    for (int v : {60, -20, 130, 0, 30})
        chart.Add(v);
    const QImage image = Render(chart, {kWidth, kHeight});

    struct Cell {
        int index;
        int drawn;
    };
    for (const Cell c : {Cell{0, 60}, Cell{1, 0}, Cell{2, 100}, Cell{3, 0}, Cell{4, 30}}) {
        const int x = CellCentre(c.index, kWidth, 5);
        // Rows between horizontal grid lines: just above the bottom, and just below the top.
        const QColor low = At(image, x, ValueY(5, kHeight));
        const QColor high = At(image, x, ValueY(95, kHeight));
        EXPECT_EQ(low, c.drawn > 5 ? kTeal : kBlack) << "cell " << c.index;
        EXPECT_EQ(high, c.drawn > 95 ? kTeal : kBlack) << "cell " << c.index;
    }
    // The bar of 60 stops at 60.
    EXPECT_EQ(At(image, CellCentre(0, kWidth, 5), ValueY(55, kHeight)), kTeal);
    EXPECT_EQ(At(image, CellCentre(0, kWidth, 5), ValueY(65, kHeight)), kBlack);
    // Vertical grid line on the edge between two cells, and a horizontal one at 50.
    EXPECT_EQ(At(image, CellLeft(1, kWidth, 5), ValueY(85, kHeight)), kNavy);
    EXPECT_EQ(At(image, CellCentre(1, kWidth, 5), ValueY(50, kHeight)), kNavy);
    EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("60, 0, 100, 0, 30"));
}

TEST(TrendChart, LinesForBothSeriesMainOnTop) {
    TrendChart chart;
    chart.SetStyle(TrendChart::Style::Line);
    chart.SetBaseStyle(TrendChart::BaseStyle::Line);
    chart.SetColors(kBlack, kNavy, kLime, kRed, Qt::white);
    chart.SetSeriesNames(QStringLiteral("Aciertos"), QStringLiteral("Fallos"));
    chart.SetDivisions(5);
    chart.Add(70);
    chart.AddBase(30);
    chart.Add(10);
    chart.AddBase(90);
    const QImage image = Render(chart, {kWidth, kHeight});
    const int c3 = CellCentre(3, kWidth, 5);
    const int c4 = CellCentre(4, kWidth, 5);
    EXPECT_EQ(At(image, c3, ValueY(70, kHeight)), kLime);
    EXPECT_EQ(At(image, c3, ValueY(30, kHeight)), kRed);
    EXPECT_EQ(At(image, c4, ValueY(10, kHeight)), kLime);
    EXPECT_EQ(At(image, c4, ValueY(90, kHeight)), kRed);
    EXPECT_EQ(At(image, c4, ValueY(55, kHeight)), kBlack);
    // Where both series are 0 the main one is drawn last.
    EXPECT_EQ(At(image, CellCentre(1, kWidth, 5), ValueY(0, kHeight)), kLime);
    EXPECT_EQ(chart.accessibleDescription(), QStringLiteral("Aciertos: 70, 10. Fallos: 30, 90"));

    chart.Clear();
    chart.ClearBase();
    const QImage cleared = Render(chart, {kWidth, kHeight});
    // Those rows carry horizontal grid lines: only the grid is left there.
    EXPECT_EQ(At(cleared, c3, ValueY(70, kHeight)), kNavy);
    EXPECT_EQ(At(cleared, c4, ValueY(90, kHeight)), kNavy);
    EXPECT_EQ(chart.accessibleDescription(),
              QStringLiteral("Aciertos: sin datos. Fallos: sin datos"));
}

TEST(TrendChart, DivisionsShowTheLastValuesAtTheRightEnd) {
    TrendChart chart;
    chart.SetStyle(TrendChart::Style::Bar);
    chart.SetColors(kBlack, kNavy, kTeal, kRed, Qt::white);
    chart.SetDivisions(20);
    for (int i = 1; i <= 40; ++i)
        chart.Add(i % 2 ? 80 : 0); // odd tests 80, even ones 0
    constexpr int width = 20 * 10 + 2;
    const QImage image = Render(chart, {width, kHeight});
    EXPECT_EQ(chart.GridStep(), 10);
    // The newest (40th, a 0) at the right end; the 39th (80) left of it.
    EXPECT_EQ(At(image, CellCentre(19, width, 20), ValueY(5, kHeight)), kBlack);
    EXPECT_EQ(At(image, CellCentre(18, width, 20), ValueY(5, kHeight)), kTeal);
    EXPECT_EQ(chart.Model().Shown().size(), 20u);
}

TEST(TrendChart, PrintedValuesShowInTheTextColour) {
    TrendChart chart;
    chart.SetStyle(TrendChart::Style::Bar);
    chart.SetColors(kBlack, kNavy, kTeal, kRed, Qt::white);
    chart.SetDivisions(2);
    chart.Add(20);
    chart.Add(20);
    auto whitePixels = [&](bool print) {
        chart.SetPrintValues(print);
        const QImage image = Render(chart, {2 * 150 + 2, 203});
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Light grey to white: the text, whatever its smoothing.
                const QColor p = image.pixelColor(x, y);
                count += p.red() > 150 && p.green() > 150 && p.blue() > 150;
            }
        return count;
    };
    EXPECT_EQ(whitePixels(false), 0);
    EXPECT_GT(whitePixels(true), 0);
}

TEST(TrendChart, NarrowOrHiddenChartsStillFinishDrawing) {
    // (width - 2) / D is 0 or less here: a grid loop stepping by it would never end.
    TrendChart chart;
    chart.SetDivisions(40);
    chart.Add(50);
    for (const QSize size :
         {QSize(1, 50), QSize(2, 50), QSize(3, 50), QSize(41, 50), QSize(80, 2)}) {
        const QImage image = Render(chart, size);
        EXPECT_EQ(chart.GridStep(), 1) << size.width();
        EXPECT_EQ(image.pixelColor(0, 0), kBlack) << size.width() << "x" << size.height();
    }
    chart.resize(0, 0);
    EXPECT_EQ(chart.GridStep(), 1);
}

struct BarCase {
    int position;
    bool lowFilled;
    bool highFilled;
    const char* description;
};

class GradientBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(GradientBarTest, FillsFromTheBottomUpToThePositionOnBlack) {
    const BarCase& c = GetParam();
    GradientBar bar;
    bar.SetMaximum(100);
    bar.SetPosition(c.position);
    const QImage image = Render(bar, {30, 206});
    const int x = 15;
    const QColor low = At(image, x, 206 - 20); // near the bottom
    const QColor high = At(image, x, 16);      // near the top
    EXPECT_EQ(low != kBlack, c.lowFilled) << low.name().toStdString();
    EXPECT_EQ(high != kBlack, c.highFilled) << high.name().toStdString();
    // Red at the bottom, teal toward the top.
    if (c.lowFilled) {
        EXPECT_GT(low.red(), low.blue());
        EXPECT_GT(low.red(), low.green());
    }
    if (c.highFilled) {
        EXPECT_GT(high.blue(), high.red());
        EXPECT_GT(high.green(), high.red());
    }
    EXPECT_EQ(At(image, 0, 100), kBlack);
    EXPECT_EQ(bar.Position(), c.position) << "kept as given, clamped only when drawn";
    EXPECT_EQ(bar.accessibleDescription(), QString::fromLatin1(c.description));
}

INSTANTIATE_TEST_SUITE_P(Positions, GradientBarTest,
                         ::testing::Values(BarCase{60, true, false, "60"},
                                           BarCase{100, true, true, "100"},
                                           BarCase{250, true, true, "100"},
                                           BarCase{0, false, false, "0"},
                                           BarCase{-6, false, false, "0"}));

TEST(GradientBar, HalfwayIsHalfFull) {
    GradientBar bar;
    bar.SetPosition(50);
    const QImage image = Render(bar, {30, 206});
    EXPECT_NE(At(image, 15, 140), kBlack);
    EXPECT_EQ(At(image, 15, 70), kBlack);
}

} // namespace
} // namespace vexamo
