#pragma once
// The wait cursor for the length of a scope, restored also when the scope is
// left by an exception (before the error box appears).
#include <QApplication>
#include <QCursor>

namespace rq::ui {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace rq::ui
