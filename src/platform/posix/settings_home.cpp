// Where the settings file may live on POSIX systems: whether the program
// folder is the user's to write, and the user's configuration folder.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/io_error.h"
#include "platform/path_names.h"
#include "platform/posix/link_rules.h"
#include "platform/program_dir.h"

namespace rq::detail {
namespace {

bool inGroup(gid_t group) {
    if (group == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    return false;
}

// Write and search permission in the class of the mode that applies to the
// effective user, as the system would check it for a user without
// privileges.
bool bitsAllowCreating(const struct stat& st) {
    if (st.st_uid == ::geteuid()) return (st.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR);
    if (inGroup(st.st_gid)) return (st.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP);
    return (st.st_mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH);
}

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Missing folders are made readable by their user alone, as the base
// folder rule asks.
bool makeFolders(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") return false;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    if (!makeFolders(folderOf(path))) return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// /usr/bin, /opt/...: an install shows itself by its layout
// (isSystemLayout), not by where it is.
bool folderOfInstalledPrograms(const std::string&) { return false; }

bool folderOwnedByUser(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

bool folderWritable(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The effective user's check: permission bits and ACLs for an ordinary
    // user, a read-only mount for everyone.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    // Root passes that check on any folder of a writable mount; a folder
    // whose bits refuse writing is taken as meant to be read-only.
    if (::geteuid() == 0) return bitsAllowCreating(st);
    return true;
}

// The XDG base-folder rule: $XDG_CONFIG_HOME when it is an
// absolute name, else $HOME/.config; without HOME, the home folder of the
// user database.
std::string userSettingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(config)) return std::string(config) + "/rowquill/";
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) {
        const struct passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!isAbsolute(home)) return {};
    std::string base(home);
    if (base.back() != '/') base += '/';
    return base + ".config/rowquill/";
}

bool makeSettingsFolder(const std::string& folder) {
    // The settings file is written through the same link rule: a folder made
    // behind a link the writer then refuses would be left to whoever planted
    // it.
    try {
        checkLinksFollowable(folder);
    } catch (const EInOutError&) {
        return false;
    }
    return makeFolders(folder);
}

}  // namespace rq::detail
