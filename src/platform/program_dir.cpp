#include "platform/program_dir.h"

#include "platform/native_file.h"
#include "platform/path_names.h"

namespace rq {
namespace {

constexpr const char* kSettingsName = "Inkmere";
constexpr const char* kHelpName = "Rowquill.hlp";

std::string& overriddenFolder() {
    static std::string folder;
    return folder;
}

// The folder settingsFilePath() chose, and whether it is the user's
// configuration folder rather than the program folder.
struct SettingsHome {
    std::string folder;
    bool userFolder = false;
};

SettingsHome settingsHome() {
    const std::string program = programFolder();
    if (native::nameExists(program + kSettingsName) || detail::folderWritable(program)) return {program, false};
    const std::string user = detail::userSettingsFolder();
    if (user.empty()) return {program, false};
    return {user, true};
}

}  // namespace

std::string programFolder() {
    if (!overriddenFolder().empty()) return overriddenFolder();
    const std::string exe = detail::executablePath();
    // Without a path from the system, the settings file is looked for in the
    // current folder.
    if (nameOf(exe) == exe) return "./";
    return exe.substr(0, exe.size() - nameOf(exe).size());
}

void overrideProgramFolder(const std::string& folder) { overriddenFolder() = folder; }

std::string settingsFilePath() { return settingsHome().folder + kSettingsName; }

std::string settingsFilePathForWriting() {
    const SettingsHome home = settingsHome();
    if (home.userFolder && !native::nameExists(home.folder)) detail::makeSettingsFolder(home.folder);
    return home.folder + kSettingsName;
}

std::string helpFilePath() {
    const std::string beside = programFolder() + kHelpName;
    if (native::nameExists(beside)) return beside;
    const std::string installed = programFolder() + "../share/rowquill/" + kHelpName;
    if (native::nameExists(installed)) return installed;
    return beside;
}

}  // namespace rq
