#pragma once
#include <string>

namespace rq {

// The folder of the running executable, with its trailing separator
// ("/opt/rowquill/"). Built from /proc/self/exe on Linux.
std::string programFolder();

// Test hook: makes programFolder() return `folder` (empty to undo).
void overrideProgramFolder(const std::string& folder);

// The settings file's full name: program folder + "Inkmere".
std::string settingsFilePath();

}  // namespace rq
