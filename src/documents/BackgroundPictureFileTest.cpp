/*
 * Tests LoadBackgroundPicture on a missing file, a file of text, a drawn two-colour picture and
 * the picture shipped in the data folder, decoding its JPEG bytes back with Qt to check colours
 * and size.
 */
#include "documents/BackgroundPictureFile.h"

#include "TempDir.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace vexamo {
namespace {

QImage Decode(const BackgroundPicture& picture) {
    return QImage::fromData(
        QByteArray(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size())));
}

TEST(LoadBackgroundPicture, MissingOrUnreadableFileLeavesThePictureOut) {
    testing::TempDir dir;
    EXPECT_FALSE(LoadBackgroundPicture(dir / "Vexamo fondo.jpg").has_value());
    // A file that exists but holds text must fail in decoding as well.
    testing::WriteBytes(dir / "Vexamo fondo.jpg", "not a picture");
    EXPECT_FALSE(LoadBackgroundPicture(dir / "Vexamo fondo.jpg").has_value());
}

TEST(LoadBackgroundPicture, WashesTheDrawingIntoLightColoursAndKeepsItsShape) {
    testing::TempDir dir;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The left half, columns 0 to 19, is black; the right half stays white.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, Qt::black);
    const auto file = dir / "Vexamo fondo.jpg";
    // Quality 100 keeps the source near pure black and white before the wash.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG", 100));

    const auto picture = LoadBackgroundPicture(file);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->format, PictureFormat::Jpeg);
    EXPECT_EQ(picture->widthPixels, 40);
    EXPECT_EQ(picture->heightPixels, 20);
    const QImage washed = Decode(*picture);
    ASSERT_FALSE(washed.isNull());
    // Away from the edge between the halves (where JPEG blurs), black became a light grey
    // and white stayed just short of white.
    const QColor dark = washed.pixelColor(5, 10);
    // Columns 5 and 34 each lie at least 14 pixels from the edge at column 20.
    const QColor light = washed.pixelColor(34, 10);
    for (int v : {dark.red(), dark.green(), dark.blue()})
        EXPECT_NEAR(v, 224, 4);
    for (int v : {light.red(), light.green(), light.blue()})
        EXPECT_NEAR(v, 235, 4);
}

TEST(LoadBackgroundPicture, ShippedPictureIsOursAndSmall) {
    const std::filesystem::path shipped =
        std::filesystem::path(VEXAMO_DATA_DIR) / "Vexamo fondo.jpg";
    ASSERT_TRUE(std::filesystem::exists(shipped));
    // Under 64 KiB on disk, and its decoded size must be 488 by 634 pixels.
    EXPECT_LT(std::filesystem::file_size(shipped), 64u * 1024);
    const auto picture = LoadBackgroundPicture(shipped);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->widthPixels, 488);
    EXPECT_EQ(picture->heightPixels, 634);
}

} // namespace
} // namespace vexamo
