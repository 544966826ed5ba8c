#pragma once
// The program's pictures drawn by hand: its own picture, and the printer and PDF icons for
// desktops whose icon theme has none.

#include <QIcon>
#include <QPixmap>

namespace vexamo {

// The program's picture, drawn rather than shipped: the about box and the window icon.
QPixmap ProgramPicture(int size);

// The icon theme's printer ("document-print"); a drawn printer where the theme has none,
// never the style's floppy disk, which reads as "save".
QIcon PrinterIcon();

// The icon theme's PDF document, or a drawn page marked "PDF" where the theme has none.
QIcon PdfIcon();

} // namespace vexamo
