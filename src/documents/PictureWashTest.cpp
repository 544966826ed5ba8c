/*
 * Checks the wash's light band and order on single values, and its in-place pass over RGB and RGBA
 * bytes.
 */
#include "documents/PictureWash.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexamo {
namespace {

TEST(PictureWash, PullsEveryValueIntoALightBandKeepingItsOrder) {
    EXPECT_EQ(WashChannel(0), 224);
    // (5610 + 128 + 12) / 25 = 5750 / 25 = 230.
    EXPECT_EQ(WashChannel(128), 230);
    EXPECT_EQ(WashChannel(255), 235);
    for (int v = 1; v < 256; ++v) {
        EXPECT_GE(WashChannel(static_cast<std::uint8_t>(v)),
                  WashChannel(static_cast<std::uint8_t>(v - 1)))
            << v;
    }
}

TEST(PictureWash, WashesColourChannelsAndLeavesAlphaAlone) {
    std::vector<std::uint8_t> rgba = {0, 128, 255, 7, 255, 0, 0, 200};
    // With stride 4, bytes 3 and 7 satisfy i % 4 == 3 and are skipped, so 7 and 200 stay.
    WashPixels(rgba, 4, true);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{224, 230, 235, 7, 235, 224, 224, 200}));
    std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 255, 255};
    WashPixels(rgb);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{224, 224, 224, 235, 235, 235}));
}

} // namespace
} // namespace vexamo
