/*
 * Splits names at their last slash, and passes names to and from settings bytes unchanged.
 */
#include "platform/path_names.h"

namespace rq {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // The root keeps its slash: "/etc" gives "/", where the cut below would give "".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string settingsBytesFromName(const std::string& name) { return name; }

std::string nameFromSettingsBytes(const std::string& bytes) { return bytes; }

}  // namespace rq
