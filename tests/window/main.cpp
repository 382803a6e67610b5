// Window tests: GoogleTest over real widgets on Qt's offscreen platform.
// The program folder points at a scratch folder, so the settings file the
// main window reads and writes there belongs to this test run alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/program_dir.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    rq::overrideProgramFolder(QDir(folder.path()).absolutePath().toStdString() + "/");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
