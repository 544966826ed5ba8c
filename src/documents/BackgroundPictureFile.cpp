/*
 * Decodes the file with Qt, converts it to three bytes per pixel and washes each scan line in
 * place with WashPixels. It then encodes the result as JPEG at quality 90, returning nullopt when
 * decoding or encoding fails.
 */
#include "documents/BackgroundPictureFile.h"

#include "documents/PictureWash.h"

#include <QBuffer>
#include <QImage>
#include <QString>

namespace vexamo {

std::optional<BackgroundPicture> LoadBackgroundPicture(const std::filesystem::path& file) {
    QImage image(QString::fromStdString(file.string()));
    if (image.isNull())
        return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        // The span covers only width × 3 bytes, leaving out any padding Qt keeps at the end of a
        // scan line.
        WashPixels(std::span<std::uint8_t>(image.scanLine(y),
                                           static_cast<std::size_t>(image.width()) * 3));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return std::nullopt;
    BackgroundPicture picture;
    picture.format = PictureFormat::Jpeg;
    picture.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    picture.widthPixels = image.width();
    picture.heightPixels = image.height();
    return picture;
}

} // namespace vexamo
