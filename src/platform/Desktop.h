#pragma once
// What the program takes from the desktop: opening a file with the application associated
// with it. The icon theme's pictures are in platform/Icons.h.

#include <filesystem>

namespace vexamo {

// False when the file does not exist, no application is registered for its type, or the
// desktop could not open it.
bool OpenWithDesktop(const std::filesystem::path& file);

// Whether the desktop names an application for the file's type (xdg-mime). Starting the
// desktop's opener succeeds even when nothing can show the file, so this is what tells.
bool DesktopHasHandler(const std::filesystem::path& file);

} // namespace vexamo
