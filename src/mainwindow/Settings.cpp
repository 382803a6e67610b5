// The settings file beside the program:
//   [TWPsub]\r\n
//   CurFile=<source file name>\r\n
//   TwpFile=<project file name>\r\n
// File names are stored as the operating system's bytes.
#include <QFile>

#include "mainwindow/TRowquill.h"
#include "platform/profile.h"
#include "platform/program_dir.h"

namespace rq {

namespace {

constexpr const char* kSection = "TWPsub";

QString nameFromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string bytesFromName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace

void TRowquill::iniread() {
    const std::string file = settingsFilePath();
    OpenDialog1.FileName = nameFromBytes(profile::readString(file, kSection, "CurFile", ""));
    SaveDialog1.FileName = nameFromBytes(profile::readString(file, kSection, "TwpFile", ""));
}

void TRowquill::iniwrite() {
    const std::string file = settingsFilePath();
    // A failed first write raises and skips the second.
    profile::writeString(file, kSection, "CurFile", bytesFromName(OpenDialog1.FileName));
    profile::writeString(file, kSection, "TwpFile", bytesFromName(SaveDialog1.FileName));
}

}  // namespace rq
