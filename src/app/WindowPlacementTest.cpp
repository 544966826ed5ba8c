#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

// Two screens side by side: the primary 1280x1024, a second 1920x1080 to its right.
const QList<QRect> kScreens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
constexpr int kTitle = 24;

struct PlacementCase {
    const char* label;
    WindowGeometry stored; // top, left, width, height
    bool fixedSize;
    bool positionsApply;
    WindowPlacement expected;
};

class PlaceStoredWindowTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlaceStoredWindowTest, FollowsTheScreens) {
    const PlacementCase& c = GetParam();
    const QSize current(500, 400);
    EXPECT_EQ(PlaceStoredWindow(c.stored, c.fixedSize, current, c.positionsApply, kScreens, kTitle),
              c.expected);
}

WindowPlacement At(int x, int y, int w, int h) {
    return {QPoint(x, y), QSize(w, h)};
}
WindowPlacement SizeOnly(int w, int h) {
    return {std::nullopt, QSize(w, h)};
}
WindowPlacement PositionOnly(int x, int y) {
    return {QPoint(x, y), std::nullopt};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceStoredWindowTest,
    ::testing::Values(
        PlacementCase{"OnThePrimary", {100, 50, 400, 300}, false, true, At(50, 100, 400, 300)},
        PlacementCase{"OnTheSecond", {200, 1500, 400, 300}, false, true, At(1500, 200, 400, 300)},
        // The monitor it stood on is gone: the desktop places it, at its size.
        PlacementCase{"BeyondEveryScreen", {100, 3500, 400, 300}, false, true, SizeOnly(400, 300)},
        PlacementCase{
            "LargerThanThePrimary", {0, 0, 3000, 2000}, false, true, At(0, 0, 1280, 1024)},
        PlacementCase{
            "LargerThanTheSecond", {0, 1300, 3000, 3000}, false, true, At(1300, 0, 1920, 1080)},
        PlacementCase{"LargeAndLostShrinksToThePrimary",
                      {5000, 5000, 3000, 3000},
                      false,
                      true,
                      SizeOnly(1280, 1024)},
        // The title strip must lie wholly below the top and above the bottom edge.
        PlacementCase{"TitleAboveTheTop", {-1, 50, 400, 300}, false, true, SizeOnly(400, 300)},
        PlacementCase{
            "TitleOnTheBottomRow", {1000, 0, 400, 300}, false, true, At(0, 1000, 400, 300)},
        PlacementCase{"TitleBelowTheBottom", {1001, 0, 400, 300}, false, true, SizeOnly(400, 300)},
        // Enough of the strip to take hold of it, or not quite.
        PlacementCase{
            "GripLeftOfTheScreen", {10, -352, 400, 300}, false, true, At(-352, 10, 400, 300)},
        PlacementCase{
            "TooLittleLeftOfTheScreen", {10, -353, 400, 300}, false, true, SizeOnly(400, 300)},
        // Fixed-size windows keep their size; the strip is as wide as they are.
        PlacementCase{
            "FixedSizeTakesPositionOnly", {10, 20, 100, 100}, true, true, PositionOnly(20, 10)},
        PlacementCase{
            "FixedSizeStripIsItsOwnWidth", {10, -453, 100, 100}, true, true, WindowPlacement{}},
        PlacementCase{
            "DesktopPlacesWindows", {100, 50, 400, 300}, false, false, SizeOnly(400, 300)},
        PlacementCase{
            "DesktopPlacesFixedSizeWindows", {100, 50, 400, 300}, true, false, WindowPlacement{}},
        PlacementCase{"NoSize", {100, 50, 0, 300}, false, true, WindowPlacement{}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PlaceStoredWindow, WithoutScreensNothingIsMovedOrShrunk) {
    EXPECT_EQ(PlaceStoredWindow({10, 20, 4000, 3000}, false, QSize(1, 1), true, {}, kTitle),
              SizeOnly(4000, 3000));
}

} // namespace
} // namespace vexamo
