#include "platform/program_dir.h"

#include "platform/atomic_file_writer.h"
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

// Where an install of the system layout keeps its data, seen from the
// program folder: the package puts the programs in /usr/bin and the help
// file in /usr/share/rowquill/.
constexpr const char* kInstalledDataFolder = "../share/rowquill/";

// The program folder of an install of the system layout: a folder named
// "bin" with our data folder beside it. Such a folder holds other programs
// too and is the system's, not a place for one user's settings.
bool isSystemLayout(const std::string& program) {
    std::string folder = program;
    while (folder.size() > 1 && (folder.back() == '/' || (kBackslashSeparates && folder.back() == '\\')))
        folder.pop_back();
    return nameOf(folder) == "bin" && native::nameExists(program + kInstalledDataFolder);
}

// A portable program folder: the user's own (the build tree, an unpacked
// zip) and not an install. Only then may the settings live beside the
// program, so that no user ever reads or writes another's settings there.
// Without a settings file there yet, the folder must take the one the
// writer makes: the access check may say no early, but only making a file
// says yes (a folder can refuse what its permissions allow).
bool keepsSettingsBeside(const std::string& program) {
    if (isSystemLayout(program) || detail::folderOfInstalledPrograms(program) ||
        !detail::folderOwnedByUser(program))
        return false;
    if (native::nameExists(program + kSettingsName)) return true;
    return detail::folderWritable(program) && AtomicFileWriter::canCreateBeside(program + kSettingsName);
}

SettingsHome settingsHome() {
    const std::string program = programFolder();
    if (keepsSettingsBeside(program)) return {program, false};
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
    const std::string installed = programFolder() + kInstalledDataFolder + kHelpName;
    if (native::nameExists(installed)) return installed;
    return beside;
}

}  // namespace rq
