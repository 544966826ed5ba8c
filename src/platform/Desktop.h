#pragma once
// What the program takes from the desktop: opening a file with the application associated
// with it, and the icon theme's pictures.

#include <QIcon>
#include <filesystem>

namespace vexamo {

// False when the file does not exist, no application is registered for its type, or the
// desktop could not open it.
bool OpenWithDesktop(const std::filesystem::path& file);

// Whether the desktop names an application for the file's type (xdg-mime). Starting the
// desktop's opener succeeds even when nothing can show the file, so this is what tells.
bool DesktopHasHandler(const std::filesystem::path& file);

// The icon theme's printer ("document-print"); a drawn printer where the theme has none,
// never the style's floppy disk, which reads as "save".
QIcon PrinterIcon();

// The icon theme's PDF document, or a drawn page marked "PDF" where the theme has none.
QIcon PdfIcon();

} // namespace vexamo
