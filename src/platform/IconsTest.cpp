/*
 * Tests the icons against a throwaway icon theme. IconTheme writes a minimal 16-pixel theme into a
 * temporary folder, optionally with a solid red printer. It makes that theme current and restores
 * the previous theme name and search paths when it goes out of scope. The tests look at 16-pixel
 * renderings to tell the theme's icon from the drawn one.
 */
#include "platform/Icons.h"

#include "TempDir.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <gtest/gtest.h>

namespace vexamo {
namespace {

// An icon theme of our own, laid in a temporary folder and made the current theme, so the
// test does not depend on the machine's themes.
class IconTheme {
  public:
    explicit IconTheme(bool withPrinter) {
        const auto theme = dir / "prueba";
        std::filesystem::create_directories(theme / "16x16" / "actions");
        // One fixed-size 16 px directory is all the theme declares, so a lookup of
        // "document-print" finds the file below or nothing.
        testing::WriteBytes(theme / "index.theme",
                            "[Icon Theme]\nName=prueba\nDirectories=16x16/actions\n\n"
                            "[16x16/actions]\nSize=16\nType=Fixed\n");
        if (withPrinter) {
            QPixmap red(16, 16);
            red.fill(Qt::red);
            red.save(QString::fromStdString(
                (theme / "16x16" / "actions" / "document-print.png").string()));
        }
        QIcon::setThemeSearchPaths({QString::fromStdString(dir.Path().string())});
        QIcon::setThemeName(QStringLiteral("prueba"));
    }
    ~IconTheme() {
        QIcon::setThemeName(oldName_);
        QIcon::setThemeSearchPaths(oldPaths_);
    }

  private:
    // Member initialisers run before the constructor body, so the old name and paths are captured
    // before they are replaced.
    QString oldName_ = QIcon::themeName();
    QStringList oldPaths_ = QIcon::themeSearchPaths();
    testing::TempDir dir;
};

QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

TEST(Icons, PrinterIconIsTheThemesWhenItHasOne) {
    IconTheme theme(true);
    const QIcon icon = PrinterIcon();
    EXPECT_EQ(icon.name(), QStringLiteral("document-print"));
    // A red centre pixel proves the theme's file was used, not a drawing.
    EXPECT_EQ(Picture(icon).pixelColor(8, 8), QColor(Qt::red));
}

TEST(Icons, PrinterIconIsDrawnWhereTheThemeHasNoneAndIsNotTheSaveIcon) {
    IconTheme theme(false);
    const QIcon icon = PrinterIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_NE(Picture(icon),
              Picture(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton)));
}

TEST(Icons, ProgramPictureIsDrawnAtTheSizeAsked) {
    for (int size : {16, 64, 96}) {
        const QImage picture = ProgramPicture(size).toImage();
        EXPECT_EQ(picture.size(), QSize(size, size));
        // Transparent in the corner, paper in the middle.
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
        // For size 16 this is pixel (8, 4): inside the sheet, which runs from x 2.4 to 13.6 and
        // down from y 0.96.
        EXPECT_GT(picture.pixelColor(size / 2, size / 4).alpha(), 0);
    }
}

} // namespace
} // namespace vexamo
