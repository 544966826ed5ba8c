/*
 * Tests the strip chart model's shifting, clamping, division and clearing rules, and the pixel
 * geometry, with worked numbers. Each model test starts from a fresh StripChartModel.
 */
#include "users/StripChart.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

using namespace chart_geometry;

TEST(StripChartModel, AddShiftsLeftAndShowsTheLastDivisionsClamped) {
    StripChartModel model;
    model.SetDivisions(3);
    // A new model shows only its zeros, none of them added.
    EXPECT_EQ(model.Shown(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(model.ShownAdded(), 0);
    model.Add(50);
    EXPECT_EQ(model.Shown(), (std::vector<int>{0, 0, 50}));
    EXPECT_EQ(model.ShownAdded(), 1);
    model.Add(-20);
    model.Add(130);
    model.Add(7);
    // The last three added are -20, 130 and 7, drawn as 0, 100 and 7; four were added but only
    // three are shown.
    EXPECT_EQ(model.Shown(), (std::vector<int>{0, 100, 7})) << "drawn values are clamped";
    EXPECT_EQ(model.ShownAdded(), 3);
    EXPECT_EQ(model.ShownBase(), (std::vector<int>{0, 0, 0})) << "the second series apart";
}

TEST(StripChartModel, DivisionsChooseHowManyOfTheKeptValuesShow) {
    StripChartModel model;
    for (int i = 1; i <= 40; ++i)
        model.Add(i);
    model.SetDivisions(20);
    std::vector<int> last20;
    for (int i = 21; i <= 40; ++i)
        last20.push_back(i);
    EXPECT_EQ(model.Shown(), last20);
    // Widening brings back older values still kept.
    model.SetDivisions(25);
    // After 1 to 40, the last 25 start at 40 - 25 + 1 = 16, and all 25 were added rather than
    // being zeros.
    EXPECT_EQ(model.Shown().front(), 16);
    EXPECT_EQ(model.ShownAdded(), 25);
}

TEST(StripChartModel, DivisionsAreClampedTo2Through100) {
    StripChartModel model;
    const std::pair<int, int> cases[] = {{-5, 2},  {0, 2},     {1, 2},     {2, 2},
                                         {57, 57}, {100, 100}, {101, 100}, {100000, 100}};
    for (const auto& [asked, kept] : cases) {
        model.SetDivisions(asked);
        EXPECT_EQ(model.Divisions(), kept) << asked;
        EXPECT_EQ(static_cast<int>(model.Shown().size()), kept) << asked;
    }
}

TEST(StripChartModel, ClearEmptiesOneSeriesOnly) {
    StripChartModel model;
    model.SetDivisions(2);
    model.Add(10);
    model.AddBase(20);
    model.Clear();
    EXPECT_EQ(model.Shown(), (std::vector<int>{0, 0}));
    EXPECT_EQ(model.ShownAdded(), 0);
    // Clear resets the main series only; the base still ends with 20.
    EXPECT_EQ(model.ShownBase(), (std::vector<int>{0, 20}));
    model.ClearBase();
    EXPECT_EQ(model.ShownBase(), (std::vector<int>{0, 0}));
    EXPECT_EQ(model.ShownAddedBase(), 0);
}

TEST(StripChartModel, KeepsAtMostOneHundredValues) {
    StripChartModel model;
    for (int i = 0; i < 250; ++i)
        model.Add(i % 101);
    model.SetDivisions(100);
    EXPECT_EQ(model.ShownAdded(), 100);
    // 250 pushes keep i = 150..249, stored as i % 101: 249 % 101 = 47 on the right, 150 % 101 = 49
    // on the left.
    EXPECT_EQ(model.Shown().back(), 249 % 101);
    EXPECT_EQ(model.Shown().front(), 150 % 101);
}

TEST(ChartGeometry, GridStepNeverBelowOnePixel) {
    struct Case {
        int width, divisions, step;
    };
    // (402 - 2) / 20 = 20 and (100 - 2) / 5 = 19; (42 - 2) / 40 = 1, and any quotient of 0 or less
    // is raised to 1.
    const Case cases[] = {
        {402, 20, 20},
        {402, 40, 10},
        {100, 5, 19},
        {42, 40, 1},
        // Narrow, empty or hidden charts: (width - 2) / D is 0 or negative.
        {41, 40, 1},
        {2, 20, 1},
        {1, 20, 1},
        {0, 20, 1},
        {-30, 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridStep(c.width, c.divisions), c.step) << c.width << " / " << c.divisions;
}

TEST(ChartGeometry, CellsEndAtTheRightEdgeNewestLast) {
    // 402 wide, 20 cells of 20 pixels: the last ends at the right frame.
    EXPECT_EQ(CellLeft(19, 402, 20), 381);
    // CellLeft(19) = 401 - 1 * 20 = 381, and CellLeft(0) = 401 - 20 * 20 = 1; at 410 wide the step
    // is still 408 / 20 = 20, so CellLeft(0) = 409 - 400 = 9.
    EXPECT_EQ(CellLeft(19, 402, 20) + GridStep(402, 20), 401);
    EXPECT_EQ(CellLeft(0, 402, 20), 1);
    EXPECT_EQ(CellCentre(0, 402, 20), 11);
    // Width not a multiple: the spare pixels go to the left.
    EXPECT_EQ(CellLeft(0, 410, 20), 9);
}

TEST(ChartGeometry, ValueRowsSpanThePlotAndClamp) {
    // Height 103: the bottom row is 101 and the span is 100, so 50 maps to 101 - 50 = 51;
    // out-of-range values are clamped first.
    EXPECT_EQ(ValueY(0, 103), 101);
    EXPECT_EQ(ValueY(100, 103), 1);
    EXPECT_EQ(ValueY(50, 103), 51);
    EXPECT_EQ(ValueY(-20, 103), 101);
    EXPECT_EQ(ValueY(250, 103), 1);
}

} // namespace
} // namespace vexamo
