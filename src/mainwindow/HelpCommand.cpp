// The Help menu's two commands of the main window.
#include <QLabel>

#include "aboutbox/TAboutBox.h"
#include "mainwindow/TRowquill.h"
#include "platform/program_dir.h"
#include "ui/HelpViewer.h"
#include "ui/OsPath.h"

namespace rq {

void TRowquill::aboutCommand() {
    if (!AboutBox) return;
    AboutBox->Version->setText(QStringLiteral("Ver.1.00"));
    AboutBox->showModalBox();
}

// The help file lies beside the program or in the installed data folder
// (helpFilePath). When it is in neither, the viewer says so in its own
// window.
void TRowquill::helpCommand() {
    const std::string path = helpFilePath();
    ui::helpContents(this, ui::qtPath(path));
}

}  // namespace rq
