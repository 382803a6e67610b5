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

// Where the settings file "Inkmere" lives. This is the one place that
// decides it; docs/install.md tells users the same rule:
//  1. in the program folder when it is a portable one: it belongs to the
//     running user, it is not an install of the system layout (a folder
//     named bin with ../share/rowquill/ beside it, as the package lays out
//     /usr/bin) nor in the system's folder of installed programs (Windows'
//     Program Files, where the installer puts it), and a file of that name
//     is already there or the user may create files in it (the build tree,
//     an unpacked zip);
//  2. else in the user's configuration folder:
//     $XDG_CONFIG_HOME/rowquill/Inkmere (~/.config/rowquill/Inkmere when
//     XDG_CONFIG_HOME is unset, empty or relative) on POSIX systems,
//     %APPDATA%\Rowquill\Inkmere on Windows (the Roaming AppData known
//     folder);
//  3. when the system names no such folder either, in the program folder
//     (writing it then fails with the usual message).
// So an installed program keeps settings per user, root and administrators
// included, and a file one user left in a folder of another's is never read.
// "Belongs to" is the folder's owner: the effective user on POSIX systems,
// the token's user on Windows (a file system without owners, FAT, counts as
// the user's). "May create files" is decided by trying: the settings
// writer's temporary file is made there and removed
// (AtomicFileWriter::canCreateBeside), after an access check that may say
// no first. That check is, on POSIX systems, the system's access check for
// the effective user (which knows read-only mounts and ACLs) and, for root,
// whom that check lets write nearly everywhere, also the folder's
// permission bits as they apply to root's own user and group: a folder made
// read-only is read-only for root too. On Windows it is the access check of
// the folder's security descriptor against the process's token, which says
// yes where the file system still refuses (under Wine, which has no ACLs;
// a redirected or synced folder, a network share).
std::string settingsFilePath();

// settingsFilePath(), with its folder made first when it is the user's
// configuration folder and does not exist yet (created private to the
// user). A folder that cannot be made shows when the file is written.
std::string settingsFilePathForWriting();

// The help file "Rowquill.hlp": beside the program, else in the data
// folder of an install into bin/ (<prefix>/share/rowquill/). When neither
// exists, the name beside the program (the viewer then says it cannot read
// it).
std::string helpFilePath();

namespace detail {
// The running executable's full name, UTF-8; empty when the system does not
// tell.
std::string executablePath();

// Whether `folder` belongs to the running user (see settingsFilePath).
bool folderOwnedByUser(const std::string& folder);

// Whether `folder` is where the system keeps installed programs, never a
// settings home whoever owns it: on Windows inside Program Files (either of
// its known folders, compared without regard to case, short names made
// long); on POSIX systems nowhere (the system layout is told by its shape).
bool folderOfInstalledPrograms(const std::string& folder);

// Whether the running user may create a file in `folder` by the access
// check each system applies (see settingsFilePath); creating one decides.
bool folderWritable(const std::string& folder);

// The user's configuration folder for Rowquill, with its trailing
// separator; empty when the system names none.
std::string userSettingsFolder();

// Creates `folder` (a userSettingsFolder()) and the missing folders above
// it. Returns false when it cannot, and creates nothing when the name leads
// through a link the file layer would refuse to write through.
bool makeSettingsFolder(const std::string& folder);
}  // namespace detail

}  // namespace rq
