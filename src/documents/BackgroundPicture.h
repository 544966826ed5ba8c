#pragma once
// The picture drawn behind the text of every page of a test document. It is washed out here,
// before it reaches any output, because the word processor ignores the brightness and
// contrast we could ask of it: what it embeds must already be light enough to read through.

#include <QByteArray>
#include <QImage>

#include <filesystem>

namespace vexamo {

// "Vexamo fondo.jpg" in the data folder.
std::filesystem::path BackgroundPicturePath(const std::filesystem::path& dataFolder);

// Contrast cut to a fifth around the middle, then lifted: every channel of the result lies
// between 80 % and 100 % of full brightness. Alpha is kept.
QImage WashPicture(const QImage& picture);

// The washed picture of `file`; a null image when the file is missing or is no picture,
// which leaves the background out.
QImage LoadWashedPicture(const std::filesystem::path& file);

// JPEG bytes of a picture, for embedding; empty for a null image.
QByteArray JpegBytes(const QImage& picture);

} // namespace vexamo
