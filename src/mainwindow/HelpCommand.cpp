// The Help menu's two commands of the main window.
#include <QLabel>

#include "ProgramVersion.h"
#include "aboutbox/TAboutBox.h"
#include "mainwindow/TRowquill.h"
#include "platform/program_dir.h"
#include "ui/HelpViewer.h"
#include "ui/OsPath.h"

namespace rq {

void TRowquill::aboutCommand() {
    aboutBox_->Version->setText(QLatin1String(kVersionCaption));
    aboutBox_->showModalBox();
}

// The help file lies beside the program or in the installed data folder
// (helpFilePath). When it is in neither, the viewer says so in its own
// window.
void TRowquill::helpCommand() {
    const std::string path = helpFilePath();
    ui::helpContents(this, ui::qtPath(path));
}

}  // namespace rq
