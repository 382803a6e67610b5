#pragma once
// Controls placed at fixed pixel positions for a design size of their
// container, each anchored to some of the container's four edges. When the
// container's size differs from the design size by (dw, dh):
//   left + right  -> the control's width grows by dw;
//   right alone   -> the control moves right by dw;
//   top + bottom  -> the height grows by dh;
//   bottom alone  -> the control moves down by dh;
//   left or top alone keeps that coordinate.
// A width or height never goes below zero.
#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace rq::ui {

enum Anchor : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

class AnchorLayout : public QObject {
public:
    // Follows every resize of `container` from now on.
    AnchorLayout(QWidget* container, QSize designSize);

    // Puts `control` at `designPlace` and keeps it anchored from now on.
    void place(QWidget* control, const QRect& designPlace, unsigned anchors);
    // Places every control for the container's current size.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Anchored {
        QWidget* control;
        QRect designPlace;
        unsigned anchors;
    };
    QWidget* container_;
    QSize designSize_;
    std::vector<Anchored> anchored_;
};

}  // namespace rq::ui
