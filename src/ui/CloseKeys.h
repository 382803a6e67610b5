#pragma once
// The keys that close a window of the program's beside the main window (the
// help viewer, the page preview): Esc and Ctrl+W, as a document window
// closes, from any control inside it.
class QWidget;

namespace rq::ui {

void closeOnEscAndCtrlW(QWidget* window);

}  // namespace rq::ui
