// Window tests: GoogleTest over real widgets on Qt's offscreen platform.
// The program folder points at a scratch folder, so the settings file the
// main window reads and writes there belongs to this test run alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/program_dir.h"
#include "TestFiles.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    rq::testing::ScratchDir folder;
    rq::overrideProgramFolder(folder.path() + "/");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
