/*
 * Keeps controls anchored by filtering the container's Resize events and recomputing their
 * geometry. Each pass starts from the stored design rectangles and the total size difference, so
 * clamping at zero in one pass does not carry into the next.
 */
#include "ui/AnchorLayout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace rq::ui {

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize)
    : QObject(container), container_(container), designSize_(designSize) {
    container->installEventFilter(this);
}

void AnchorLayout::place(QWidget* control, const QRect& designPlace, unsigned anchors) {
    anchored_.push_back({control, designPlace, anchors});
    // The container's current size is not considered here; anchoring takes effect at the next
    // apply().
    control->setGeometry(designPlace);
}

void AnchorLayout::apply() {
    const int dw = container_->width() - designSize_.width();
    const int dh = container_->height() - designSize_.height();
    for (const Anchored& a : anchored_) {
        QRect r = a.designPlace;
        // With dw = 100, a control at left 300, width 80 moves to left 400, or becomes 180 wide if
        // also left-anchored.
        if ((a.anchors & kAnchorRight) != 0) {
            if ((a.anchors & kAnchorLeft) != 0)
                r.setWidth(std::max(0, r.width() + dw));
            else
                r.moveLeft(r.left() + dw);
        }
        if ((a.anchors & kAnchorBottom) != 0) {
            if ((a.anchors & kAnchorTop) != 0)
                r.setHeight(std::max(0, r.height() + dh));
            else
                r.moveTop(r.top() + dh);
        }
        a.control->setGeometry(r);
    }
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace rq::ui
