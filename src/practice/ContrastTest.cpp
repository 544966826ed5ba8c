/*
 * Checks ContrastRatio against colour pairs whose ratios are known to two decimals, and checks
 * that swapping text and background leaves the ratio exactly equal. It also checks
 * RelativeLuminance at black, at white and on the linear dark end of the curve.
 */
#include "practice/Contrast.h"

#include <gtest/gtest.h>

namespace vexamo {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
    const struct {
        Rgb text;
        Rgb background;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},          {{255, 255, 255}, {255, 255, 255}, 1.0},
        {{0x76, 0x76, 0x76}, {255, 255, 255}, 4.54}, // the lightest grey that passes on white
        {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.48}, {{255, 0, 0}, {255, 255, 255}, 4.00},
        {{0, 0, 255}, {255, 255, 255}, 8.59},        {{0, 128, 0}, {255, 255, 255}, 5.14},
        {{255, 255, 0}, {0, 0, 0}, 19.56},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.text, c.background), c.ratio, 0.01)
            << c.text.red << "," << c.text.green << "," << c.text.blue;
        // The larger luminance always goes on top of the ratio, so swapping the arguments must
        // give the identical double.
        EXPECT_DOUBLE_EQ(ContrastRatio(c.text, c.background), ContrastRatio(c.background, c.text));
    }
}

TEST(Contrast, LuminanceEnds) {
    EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0, 0}), 0.0);
    EXPECT_NEAR(RelativeLuminance({255, 255, 255}), 1.0, 1e-12);
    // The dark end of the sRGB curve is linear.
    EXPECT_NEAR(RelativeLuminance({10, 10, 10}), 10 / 255.0 / 12.92, 1e-12);
}

} // namespace
} // namespace vexamo
