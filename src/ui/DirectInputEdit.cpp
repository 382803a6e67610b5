/*
 * One flag, heldOff_, decides whether the box is closed to the input method. Gaining focus sets
 * it, except on return from a popup, and a switching key clears it. While it is set, the ImEnabled
 * query answers false and input method events are ignored.
 */
#include "ui/DirectInputEdit.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace rq::ui {

namespace {

// The keys that switch an input method on.
bool switchesInputMethodOn(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Zenkaku_Hankaku:
        case Qt::Key_Zenkaku:
        case Qt::Key_Hankaku:
        case Qt::Key_Kanji:
        case Qt::Key_Henkan:
        case Qt::Key_Hiragana:
        case Qt::Key_Katakana:
        case Qt::Key_Hiragana_Katakana:
        case Qt::Key_Kana_Lock:
        case Qt::Key_Kana_Shift:
        case Qt::Key_Hangul:
        case Qt::Key_Multi_key:
        case Qt::Key_Codeinput:
            return true;
        case Qt::Key_Space: {
            // The keypad flag is dropped and the rest must match exactly: Ctrl+Space counts,
            // Ctrl+Shift+Space does not.
            const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
            return mods == Qt::ControlModifier || mods == Qt::MetaModifier;
        }
        default:
            return false;
    }
}

}  // namespace

QVariant DirectInputEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled && heldOff_) return false;
    return QLineEdit::inputMethodQuery(query);
}

void DirectInputEdit::focusInEvent(QFocusEvent* event) {
    // Back from its own context menu the box keeps what the user chose.
    if (event->reason() != Qt::PopupFocusReason) holdOff(true);
    QLineEdit::focusInEvent(event);
}

void DirectInputEdit::keyPressEvent(QKeyEvent* event) {
    if (heldOff_ && switchesInputMethodOn(event)) {
        // Once released, further switching keys go to QLineEdit like any other key, until a
        // focus-in holds the box off again.
        holdOff(false);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DirectInputEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (heldOff_) {
        event->ignore();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void DirectInputEdit::holdOff(bool held) {
    if (heldOff_ == held) return;
    heldOff_ = held;
    // heldOff_ must already have its new value here, since update() makes Qt query ImEnabled again
    // and inputMethodQuery() answers from the flag.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

}  // namespace rq::ui
