#include "ui/ScreenArea.h"

#include <QScreen>
#include <cmath>

namespace rq::ui {

QRect placeableArea(const QScreen& screen) {
    QRect area = screen.availableGeometry();
    // At a fractional ratio (150 %) a window's place and size are rounded
    // into device pixels each on its own: a frame ending on the area's last
    // device-independent pixel may end one device pixel past the screen.
    const qreal ratio = screen.devicePixelRatio();
    if (ratio != std::floor(ratio)) area.adjust(0, 0, -1, -1);
    return area;
}

}  // namespace rq::ui
