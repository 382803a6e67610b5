#pragma once
// The application object's services the windows rely on: the title, modal
// message boxes, the default exception handler and the guard every event
// handler runs inside.
#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QFont;
class QMessageBox;
class QWidget;

namespace rq::ui {

// Message box flags and results. The values keep the classic flag word: the
// low four bits choose the buttons (0 OK, 1 OK and Cancel), 0x10 adds the
// error icon; OK answers 1 and Cancel 2.
enum class MessageBoxFlags : int { Ok = 0x0, OkCancel = 0x1, IconError = 0x10 };
enum class MessageBoxResult : int { Ok = 1, Cancel = 2 };

constexpr MessageBoxFlags operator|(MessageBoxFlags a, MessageBoxFlags b) {
    return static_cast<MessageBoxFlags>(static_cast<int>(a) | static_cast<int>(b));
}

// The window font: "ＭＳ Ｐゴシック", its metric twin "IPAPGothic" and
// other Japanese sans faces, at `pixelSize` pixels.
QFont windowFont(int pixelSize);

// Application title, the caption of the default error box ("Rowquill").
void setApplicationTitle(const QString& title);
QString applicationTitle();

// A modal box owned by the application's active window, no icon unless
// IconError, the first button the default. Esc and the close box answer
// Cancel (OK when that is the only button). `informative`, when not empty,
// is shown below the text as the box's informative text (plain text, its
// lines as given).
MessageBoxResult MessageBox(const QString& text, const QString& caption, MessageBoxFlags flags,
                            const QString& informative = QString());

// Makes a message box at least as wide as a title bar showing its caption
// whole needs (the caption in a bold face and the bar's icon and buttons):
// the system draws the caption in a bar no wider than the box, and a short
// text under a long caption would cut it. MessageBox() does this.
void fitCaption(QMessageBox& box);

// Test hook: when set, MessageBox() records the call and returns the hook's
// answer instead of showing a box.
struct MessageBoxCall {
    QString text;
    QString caption;
    MessageBoxFlags flags = MessageBoxFlags::Ok;
    QString informative;
};
using MessageBoxHook = std::function<MessageBoxResult(const MessageBoxCall&)>;
void setMessageBoxHook(MessageBoxHook hook);

// The box that refuses a second copy of the program: fixed text and
// caption, one OK button, no icon.
void refuseSecondStart();

// The default exception handler: the message in a box captioned with the
// application title, error icon, one OK button; "." appended when the
// message's last character sorts above ".". Below it, as the informative
// text, what exceptionDetails() adds.
void showException(const std::exception& e);
QString exceptionBoxText(const QString& message);  // the "." rule alone

// For a failed file operation (EInOutError), the lines the error box adds
// below its unchanged text: "ファイル: " and the file's full name, then the
// cause in the words the command-line tool prints (ioErrorCause). Empty for
// any other exception.
QString exceptionDetails(const std::exception& e);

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
