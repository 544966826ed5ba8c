/*
 * Checks WashPicture pixel by pixel against worked values, and the load, wash and encode path
 * through LoadWashedPicture and JpegBytes. It also covers their null or empty results for a
 * missing file, a broken file and an empty image.
 */
#include "documents/BackgroundPicture.h"

#include "TempDir.h"

#include <QColor>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

using testing::TempDir;
using testing::WriteBytes;

struct WashCase {
    QRgb in;
    QRgb out;
};

class WashPictureTest : public ::testing::TestWithParam<WashCase> {};

// Every channel maps v to 0.9 + (v - 0.5) / 5 on the 0..1 scale: black to 80 %, white stays.
TEST_P(WashPictureTest, LiftsEveryChannelIntoTheLightFifth) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.fill(GetParam().in);
    const QImage washed = WashPicture(picture);
    ASSERT_EQ(washed.size(), picture.size());
    EXPECT_EQ(QColor::fromRgba(washed.pixel(1, 0)), QColor::fromRgba(GetParam().out));
}

// Black goes to 204 and white stays 255. In the third case 128 maps to 230 beside 0 and 255, so
// each channel is washed on its own. In the last case, with alpha 128, the channels still wash as
// if opaque: 64 to 217, 192 to 242 and 32 to 210, and alpha stays 128.
INSTANTIATE_TEST_SUITE_P(
    Pixels, WashPictureTest,
    ::testing::Values(WashCase{qRgba(0, 0, 0, 255), qRgba(204, 204, 204, 255)},
                      WashCase{qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
                      WashCase{qRgba(128, 0, 255, 255), qRgba(230, 204, 255, 255)},
                      WashCase{qRgba(64, 192, 32, 128), qRgba(217, 242, 210, 128)}));

TEST(BackgroundPicture, MissingOrBrokenFileGivesNoPicture) {
    TempDir dir;
    WriteBytes(dir / "Vexamo fondo.jpg", "not a picture at all");
    EXPECT_TRUE(LoadWashedPicture(dir / "missing.jpg").isNull());
    EXPECT_TRUE(LoadWashedPicture(BackgroundPicturePath(dir.Path())).isNull());
    EXPECT_TRUE(JpegBytes(QImage()).isEmpty());
}

TEST(BackgroundPicture, LoadsWashesAndEmbedsAsJpeg) {
    TempDir dir;
    QImage dark(8, 4, QImage::Format_RGB32);
    dark.fill(QColor(0, 0, 0));
    ASSERT_TRUE(dark.save(QString::fromStdString(BackgroundPicturePath(dir.Path()).string()), "JPEG"));
    EXPECT_EQ(BackgroundPicturePath(dir.Path()).filename(), "Vexamo fondo.jpg");

    const QImage washed = LoadWashedPicture(BackgroundPicturePath(dir.Path()));
    ASSERT_EQ(washed.size(), QSize(8, 4));
    // Tolerance 2 because the source went through JPEG, so its black may not be exactly 0.
    EXPECT_NEAR(qRed(washed.pixel(3, 2)), 204, 2);

    const QByteArray jpeg = JpegBytes(washed);
    ASSERT_GT(jpeg.size(), 3);
    // 0xFF 0xD8 is the start-of-image marker that every JPEG stream begins with.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    const QImage back = QImage::fromData(jpeg, "JPEG");
    ASSERT_EQ(back.size(), QSize(8, 4));
    EXPECT_NEAR(qGreen(back.pixel(0, 0)), 204, 3);
}

} // namespace
} // namespace vexamo
