#pragma once
// Wiring a control to a command: the signal runs the window's member
// function inside guarded(), so a failure becomes the error box and the
// window goes on. The signal's own arguments (a button's "checked") are not
// passed on.
#include <QObject>

#include "ui/Application.h"

namespace rq::ui {

template <class Sender, class Signal, class Window>
QMetaObject::Connection connectCommand(Sender* sender, Signal signal, Window* window,
                                       void (Window::*command)()) {
    return QObject::connect(sender, signal, window,
                            [window, command] { guarded([window, command] { (window->*command)(); }); });
}

}  // namespace rq::ui
