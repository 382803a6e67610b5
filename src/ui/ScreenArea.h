#pragma once
// The part of a screen a window may take, in device-independent pixels,
// such that a frame placed anywhere inside it stays inside the screen's
// available part in device pixels too.
#include <QRect>

class QScreen;

namespace rq::ui {

QRect placeableArea(const QScreen& screen);

}  // namespace rq::ui
