/*
 * Finds the stop holding the window's focus, then walks the list in the asked direction until a
 * usable target takes it.
 */
#include "ui/TabChain.h"

#include <QWidget>

namespace rq::ui {

bool moveAlongTabChain(const QWidget* window, const TabStop* stops, std::size_t count, bool next) {
    const auto n = static_cast<int>(count);
    QWidget* focus = window->focusWidget();
    int current = -1;
    for (int i = 0; i < n && focus != nullptr; ++i) {
        if (stops[i].area == focus || stops[i].area->isAncestorOf(focus)) {
            current = i;
            break;
        }
    }
    const auto usable = [](QWidget* w) {
        return w != nullptr && w->isVisibleTo(w->window()) && w->isEnabled();
    };

    const int step = next ? 1 : -1;
    int i = current < 0 ? (next ? -1 : n) : current;
    for (int k = 0; k < n; ++k) {
        // Adding n avoids a negative remainder: with n = 4, back from 0 gives 3. The last of n
        // tries is the current stop itself.
        i = (i + step + n) % n;
        if (usable(stops[i].target)) {
            stops[i].target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

}  // namespace rq::ui
