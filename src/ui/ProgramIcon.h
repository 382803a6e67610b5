#pragma once
// The program's own icon (32 x 32, 16 colours), kept in the program's
// resources; used by the About box and as the window and application icon.
#include <QIcon>
#include <QPixmap>

namespace rq::ui {

// The resource holding the 32 x 32 picture.
inline constexpr const char* kProgramIconResource = ":/rowquill/icon32.xpm";

// The picture at its own size (32 x 32).
QPixmap programIconPixmap();
// The same picture as an icon, for QWidget::setWindowIcon and
// QApplication::setWindowIcon.
QIcon programIcon();

}  // namespace rq::ui
