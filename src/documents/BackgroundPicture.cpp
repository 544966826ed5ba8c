/*
 * Washes pictures through one lookup table applied to each colour channel, and encodes them as
 * JPEG. LoadWashedPicture reads a file, letting the reader apply its stored orientation, then
 * passes the image to WashPicture, which returns a null image for a null input. JpegBytes flattens
 * the result onto white and encodes it at quality 90, giving no bytes for a null image or a failed
 * encode.
 */
#include "documents/BackgroundPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <array>

namespace vexamo {

namespace {

// Brightness 0.9 and contrast 0.1 on a 0..1 scale where 0.5 changes nothing:
// v' = 0.5 + (v - 0.5) * (0.1 / 0.5) + (0.9 - 0.5).
constexpr double kContrast = 0.1 / 0.5;
constexpr double kLift = 0.9 - 0.5;

std::array<uchar, 256> WashTable() {
    std::array<uchar, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // The +0.5 below rounds to the nearest value: v = 0 gives 0.8, stored as 204; v = 128
        // gives about 0.9004, stored as 230; v = 255 gives 1.0, stored as 255.
        const double washed = 0.5 + (v / 255.0 - 0.5) * kContrast + kLift;
        const double clamped = washed < 0 ? 0 : washed > 1 ? 1 : washed;
        table[static_cast<std::size_t>(v)] = static_cast<uchar>(clamped * 255.0 + 0.5);
    }
    return table;
}

} // namespace

std::filesystem::path BackgroundPicturePath(const std::filesystem::path& dataFolder) {
    return dataFolder / "Vexamo fondo.jpg";
}

QImage WashPicture(const QImage& picture) {
    if (picture.isNull()) return {};
    // Built on the first call only.
    static const std::array<uchar, 256> table = WashTable();
    QImage washed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < washed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(washed.scanLine(y));
        for (int x = 0; x < washed.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
    return washed;
}

QImage LoadWashedPicture(const std::filesystem::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    return WashPicture(picture);
}

QByteArray JpegBytes(const QImage& picture) {
    QByteArray bytes;
    if (picture.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto white, the colour of the page.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    if (!flat.save(&buffer, "JPEG", 90)) bytes.clear();
    return bytes;
}

} // namespace vexamo
