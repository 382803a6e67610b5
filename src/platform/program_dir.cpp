#include "platform/program_dir.h"

#include <unistd.h>

#include "platform/path_names.h"

namespace rq {
namespace {

std::string& overriddenFolder() {
    static std::string folder;
    return folder;
}

std::string executablePath() {
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::string programFolder() {
    if (!overriddenFolder().empty()) return overriddenFolder();
    const std::string exe = executablePath();
    // Without a path from the system, the settings file is looked for in the
    // current folder.
    if (exe.find('/') == std::string::npos) return "./";
    return exe.substr(0, exe.size() - nameOf(exe).size());
}

void overrideProgramFolder(const std::string& folder) { overriddenFolder() = folder; }

std::string settingsFilePath() { return programFolder() + "Inkmere"; }

}  // namespace rq
