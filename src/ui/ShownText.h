#pragma once
// Text from outside the program (file names, cells, header fields) as the
// window shows it. Labels, buttons, boxes and item views draw it as plain
// text; a tooltip is the one place Qt reads as rich text on its own, when
// the text merely looks like HTML (Qt::mightBeRichText), and rich text may
// load resources: "<img src=/dev/zero>" in a file name would make the window
// read that file.
#include <QString>

namespace rq::ui {

// A file name (Qt's form) as one line: the system's bytes through
// displayText, so a newline, a bidi override or a byte that is not UTF-8
// shows as \xHH and the name cannot break or reorder its line.
QString shownName(const QString& name);

// `text` for a place that may take it as rich text: escaped and wrapped in a
// paragraph that keeps its spaces and line breaks, so what is drawn is
// exactly `text` and nothing in it is a tag.
QString asRichTextPlain(const QString& text);

}  // namespace rq::ui
