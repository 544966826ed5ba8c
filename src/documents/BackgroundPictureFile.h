#pragma once
// Reads the background picture "Vexamo fondo.jpg", washes it out and encodes it again for the
// test document. Qt decodes and encodes; the washing itself is the core's.

#include "documents/TestDocument.h"
#include "platform/DataFolderFiles.h"

#include <filesystem>
#include <optional>

namespace vexamo {

inline constexpr const char* kBackgroundPictureName = kBackgroundPictureFileName;

// The washed picture as JPEG, or nullopt when the file is missing or cannot be decoded: the
// document then goes without it.
std::optional<BackgroundPicture> LoadBackgroundPicture(const std::filesystem::path& file);

} // namespace vexamo
