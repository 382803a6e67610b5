#include "platform/program_dir.h"

#include "platform/path_names.h"

namespace rq {
namespace {

std::string& overriddenFolder() {
    static std::string folder;
    return folder;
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

std::string settingsFilePath() { return programFolder() + "Inkmere"; }

}  // namespace rq
