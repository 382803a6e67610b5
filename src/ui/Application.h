#pragma once
// The application object's services the windows rely on: the title, modal
// message boxes, the default exception handler and the guard every event
// handler runs inside.
#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QFont;
class QWidget;

namespace rq::ui {

// Message box flags and results. The values are part of the interface: the
// low four bits choose the buttons (0 OK, 1 OK and Cancel), 0x10 adds the
// error icon; IDOK is 1 and IDCANCEL 2.
enum MessageBoxFlags : int { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ICONERROR = 0x10 };
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2 };

// The window font: "ＭＳ Ｐゴシック", its metric twin "IPAPGothic" and
// other Japanese sans faces, at `pixelSize` pixels.
QFont windowFont(int pixelSize);

// Application title, the caption of the default error box ("Rowquill").
void setApplicationTitle(const QString& title);
QString applicationTitle();

// A modal box owned by the application's active window, no icon unless
// MB_ICONERROR, the first button the default. Returns IDOK or IDCANCEL
// (Esc and the close box give IDCANCEL).
int MessageBox(const QString& text, const QString& caption, int flags);

// Test hook: when set, MessageBox() records the call and returns the hook's
// answer instead of showing a box.
struct MessageBoxCall {
    QString text;
    QString caption;
    int flags = 0;
};
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void setMessageBoxHook(MessageBoxHook hook);

// The box that refuses a second copy of the program: fixed text and
// caption, one OK button, no icon.
void refuseSecondStart();

// The default exception handler: the message in a box captioned with the
// application title, error icon, one OK button; "." appended when the
// message's last character sorts above ".".
void showException(const std::exception& e);
QString exceptionBoxText(const QString& message);  // the "." rule alone

// Runs an event handler; an exception leaving it goes to showException().
template <class F>
void guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showException(std::runtime_error("unknown error"));
    }
}

}  // namespace rq::ui
