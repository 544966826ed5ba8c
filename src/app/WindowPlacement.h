#pragma once
// Where a window stored in the settings file goes back to on this desktop: sizes shrink to
// fit the screen, and a window is moved only while its title strip can still be grabbed
// (a monitor may have been unplugged since it was stored).

#include "app/Settings.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace vexamo {

struct WindowPlacement {
    std::optional<QPoint> position; // the frame's top-left corner
    std::optional<QSize> size;      // the client area
    bool operator==(const WindowPlacement&) const = default;
};

// `stored` holds the frame position (left, top) and the client size. A fixed-size window
// keeps `currentSize` and takes only its position. `screens` are the screens' available
// areas, the primary first; `titleHeight` is the height of a title strip. Where the desktop
// places the windows itself (`positionsApply` false), no position is given.
WindowPlacement PlaceStoredWindow(const WindowGeometry& stored, bool fixedSize, QSize currentSize,
                                  bool positionsApply, const QList<QRect>& screens,
                                  int titleHeight);

} // namespace vexamo
