#include "ui/ProgramIcon.h"

// The resources are compiled into a static library; nothing would pull their
// registration into the program unless something names it. The macro must be
// used outside any namespace.
static void registerRowquillResources() { Q_INIT_RESOURCE(rowquill); }

namespace rq::ui {

QPixmap programIconPixmap() {
    static const bool registered = (registerRowquillResources(), true);
    (void)registered;
    return QPixmap(QString::fromLatin1(kProgramIconResource));
}

QIcon programIcon() { return QIcon(programIconPixmap()); }

}  // namespace rq::ui
