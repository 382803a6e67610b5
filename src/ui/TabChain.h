#pragma once
// A window's Tab order as a fixed list of stops, for windows whose order is
// not the order in which their controls were made. Tab moves to the next
// stop that can take the focus (visible and enabled), Shift+Tab to the
// previous one, wrapping around at either end.
#include <cstddef>

class QWidget;

namespace rq::ui {

struct TabStop {
    QWidget* area;    // the focus counts as on this stop when it sits inside it
    QWidget* target;  // what receives the focus; nullptr: skipped
};

// Moves the focus of `window` from the stop that holds it (before the first
// or after the last stop when none does) to the next usable stop in the
// direction given. Returns false when no stop can take the focus.
bool moveAlongTabChain(const QWidget* window, const TabStop* stops, std::size_t count, bool next);

}  // namespace rq::ui
