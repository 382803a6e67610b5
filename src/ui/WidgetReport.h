#pragma once
// What the program can tell about its own windows, for the Windows tests:
// under Wine the widgets cannot be asked from outside the process. When the
// environment variable ROWQUILL_WIDGET_REPORT names a file, every top-level
// window appends to it, once it has shown, its place and the screen's, and
// for each control with a text the width the text needs and the width the
// control gives it. Without the variable nothing is watched or written.
//
// One line per item, fields separated by tabs, UTF-8:
//   window <title, or a menu's object name> <x> <y> <width> <height> <area x> <area y> <area width>
//          <area height> <device pixel ratio>
//   text <window title> <object name> <class> <needed> <available> <text>
// Places are the frame's, in device-independent pixels; "area" is the
// available part of the screen the window is on.
class QApplication;

namespace rq::ui {

void reportWidgetsWhenAsked(QApplication& app);

}  // namespace rq::ui
