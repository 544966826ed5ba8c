#include "app/WindowPlacement.h"

#include <algorithm>

namespace vexamo {
namespace {

// Width of title strip that is enough to take hold of a window and drag it.
constexpr int kGrip = 48;

bool StripOnScreen(const QRect& strip, const QRect& screen) {
    const QRect common = strip.intersected(screen);
    return !common.isEmpty() && common.height() == strip.height() &&
           common.width() >= std::min(strip.width(), kGrip);
}

} // namespace

WindowPlacement PlaceStoredWindow(const WindowGeometry& stored, bool fixedSize, QSize currentSize,
                                  bool positionsApply, const QList<QRect>& screens,
                                  int titleHeight) {
    WindowPlacement placement;
    if (stored.width <= 0 || stored.height <= 0)
        return placement;
    const QSize wanted = fixedSize ? currentSize : QSize(stored.width, stored.height);
    const QRect strip(stored.left, stored.top, std::max(wanted.width(), 1),
                      std::max(titleHeight, 1));
    const auto home = std::find_if(screens.begin(), screens.end(), [&](const QRect& screen) {
        return StripOnScreen(strip, screen);
    });
    if (!fixedSize) {
        QSize size = wanted;
        // The screen the window lands on, or else the primary one, where the desktop will
        // put a window it cannot place.
        if (const QRect* screen = home != screens.end() ? &*home
                                  : screens.isEmpty()   ? nullptr
                                                        : &screens.front())
            size = size.boundedTo(screen->size());
        placement.size = size;
    }
    if (positionsApply && home != screens.end())
        placement.position = QPoint(stored.left, stored.top);
    return placement;
}

} // namespace vexamo
