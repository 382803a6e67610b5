#pragma once
// The one conversion between Qt's file names (QString) and the platform
// layer's (std::string). The platform layer takes UTF-8 on Windows, where
// it widens names to UTF-16 at the system, and the file system's own bytes
// on Linux. Qt's QFile::encodeName gives the ANSI code page on Windows
// (CP932 on a Japanese one), which the platform layer would misread, so no
// other code turns a file name into bytes or back.
#include <QString>
#include <string>

namespace rq::ui {

// A name as the platform layer takes it.
std::string osPath(const QString& name);

// A name the platform layer gave (a setting, the program folder, a failed
// file's name) as Qt shows and handles it. osPath(qtPath(p)) == p for every
// p: on Linux a byte that is no part of a well-formed UTF-8 character
// (a name written under a Latin-1 or EUC-JP locale) becomes the lone
// surrogate U+DC80 + (byte - 0x80) and turns back into that byte, so the
// file is still the one named.
QString qtPath(const std::string& path);

}  // namespace rq::ui
