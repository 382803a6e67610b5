#pragma once
// A line edit for direct input. Each time it takes the focus it
// stops handing key presses to the input method: it answers ImEnabled with
// false, which is how a widget tells Qt's platform input context (fcitx5's,
// ibus', the compose one) to pass keys straight through. So a Japanese input
// method that is switched on does not compose there. Hints alone do not do
// it: mozc ignores them, and Qt's ibus context does not send them.
// The input method's own on/off state is left alone: the other boxes find it
// as the user left it. The user can still type Japanese here: one of the keys
// that switch an input method on (半角/全角, 変換, ひらがな, Ctrl+Space,
// Super+Space, Compose) gives the box back to the input method, which then
// goes on in the state it had; that press does nothing else.
#include <QLineEdit>

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;

namespace rq::ui {

class DirectInputEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While held off the box takes no text from the input method. What still
    // arrives then is a composition that another box left open, sent again
    // by an input method that ends it late (ibus with mozc does, after Qt
    // has already put it into the box it was typed in).
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void holdOff(bool held);

    bool heldOff_ = false;
};

}  // namespace rq::ui
