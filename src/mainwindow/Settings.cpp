// The settings file (where it lives: settingsFilePath() in
// platform/program_dir.h):
//   [TWPsub]\r\n
//   CurFile=<source file name>\r\n
//   TwpFile=<project file name>\r\n
// File names are stored as the operating system's bytes, and a name the
// user did not change is written back as the very bytes that were read.

#include "mainwindow/TRowquill.h"
#include "platform/profile.h"
#include "platform/program_dir.h"

namespace rq {

namespace {

constexpr const char* kSection = "TWPsub";

}  // namespace

void TRowquill::readSettings() {
    const std::string file = settingsFilePath();
    openDialog_.setFileNameBytes(profile::readString(file, kSection, "CurFile", ""));
    saveDialog_.setFileNameBytes(profile::readString(file, kSection, "TwpFile", ""));
}

void TRowquill::writeSettings() {
    const std::string file = settingsFilePathForWriting();
    // A failed first write raises and skips the second.
    profile::writeString(file, kSection, "CurFile", openDialog_.fileNameBytes());
    profile::writeString(file, kSection, "TwpFile", saveDialog_.fileNameBytes());
}

}  // namespace rq
