#pragma once
#include <string>

namespace rq {

// The folder of the running executable, with its trailing separator
// ("/opt/rowquill/", "C:\Tools\"): the executable's full name as the system
// reports it (/proc/self/exe on Linux, GetModuleFileNameW on Windows) up to
// and including its last separator (path_names.h).
std::string programFolder();

// Test hook: makes programFolder() return `folder` (empty to undo).
void overrideProgramFolder(const std::string& folder);

// The settings file's full name: program folder + "Inkmere".
std::string settingsFilePath();

namespace detail {
// The running executable's full name, UTF-8; empty when the system does not
// tell.
std::string executablePath();
}  // namespace detail

}  // namespace rq
