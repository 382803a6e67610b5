/*
 * Binds each closing key to a window through a shortcut object that the window owns and deletes
 * with itself.
 */
#include "ui/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace rq::ui {

void closeOnEscAndCtrlW(QWidget* window) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        // close() still sends a close event, so the window may refuse; without WA_DeleteOnClose it
        // is only hidden.
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

}  // namespace rq::ui
