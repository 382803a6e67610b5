// Where the settings file may live on Windows: whether the program folder
// is the user's to write, and the user's Roaming AppData folder.
#include "platform/win32/win_calls.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <initializer_list>
#include <vector>

#include "platform/path_names.h"
#include "platform/program_dir.h"

namespace rq::detail {
namespace {

// A known folder's name; empty when the system has none of that kind.
std::wstring knownFolder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

// An existing folder's name as the system spells it at length (C:\PROGRA~1
// is C:\Program Files), "\" as the separator, without a separator at the
// end; the name as given when the system cannot tell.
std::wstring longFolderName(std::wstring name) {
    for (wchar_t& c : name)
        if (c == L'/') c = L'\\';
    const DWORD size = ::GetLongPathNameW(name.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring full(size, L'\0');
        const DWORD got = ::GetLongPathNameW(name.c_str(), full.data(), size);
        if (got > 0 && got < size) name.assign(full.data(), got);
    }
    while (name.size() > 3 && name.back() == L'\\') name.pop_back();
    return name;
}

// `folder` is `base` or lies inside it; names compare as NTFS does, without
// regard to case.
bool sameOrInside(const std::wstring& folder, const std::wstring& base) {
    if (base.empty() || folder.size() < base.size()) return false;
    const int n = static_cast<int>(base.size());
    if (::CompareStringOrdinal(folder.data(), n, base.data(), n, TRUE) != CSTR_EQUAL) return false;
    return folder.size() == base.size() || folder[base.size()] == L'\\' || base.back() == L'\\';
}

}  // namespace

// Program Files is where installers put programs for everyone: whatever the
// file system says about its owner (under Wine, whoever ran msiexec owns
// the files, and everyone may write), a program there keeps its settings
// per user.
bool folderOfInstalledPrograms(const std::string& folder) {
    const std::wstring name = longFolderName(win::widen(folder));
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64}) {
        const std::wstring base = knownFolder(*id);
        if (!base.empty() && sameOrInside(name, longFolderName(base))) return true;
    }
    return false;
}

// The folder's security descriptor checked against the process's token for
// the right to add a file: what a create would be allowed, without making
// one. A folder on a file system without security (FAT) has no DACL and
// lets everyone in; a check the system cannot make counts as writable, so
// the program folder stays the settings home, as it always was.
bool folderWritable(const std::string& folder) {
    const std::wstring name = win::widen(folder);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;

    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                       DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    ::GetFileSecurityW(name.c_str(), parts, nullptr, 0, &needed);
    if (needed == 0) return true;
    std::vector<BYTE> descriptor(needed);
    if (!::GetFileSecurityW(name.c_str(), parts, descriptor.data(), needed, &needed)) return true;

    HANDLE process = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) return true;
    win::HandleGuard processGuard(process);
    HANDLE token = nullptr;  // AccessCheck wants an impersonation token
    if (!::DuplicateToken(process, SecurityImpersonation, &token)) return true;
    win::HandleGuard tokenGuard(token);

    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD desired = FILE_ADD_FILE;
    ::MapGenericMask(&desired, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!::AccessCheck(reinterpret_cast<PSECURITY_DESCRIPTOR>(descriptor.data()), token, desired, &mapping,
                       &privileges, &privilegesSize, &granted, &allowed))
        return true;
    return allowed != FALSE;
}

// The folder's owner against the token's user. An elevated administrator's
// files are owned by the Administrators group, not the user: such a folder
// counts as not the user's, and the settings go to the user's own folder.
// A file system without owners (FAT: an unpacked zip on a stick) is the
// portable case, and so is a check the system cannot make.
bool folderOwnedByUser(const std::string& folder) {
    const std::wstring name = win::widen(folder);
    DWORD needed = 0;
    ::GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return true;
    std::vector<BYTE> descriptor(needed);
    if (!::GetFileSecurityW(name.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return true;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr) return true;

    HANDLE process = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &process)) return true;
    win::HandleGuard processGuard(process);
    DWORD userSize = 0;
    ::GetTokenInformation(process, TokenUser, nullptr, 0, &userSize);
    if (userSize == 0) return true;
    std::vector<BYTE> user(userSize);
    if (!::GetTokenInformation(process, TokenUser, user.data(), userSize, &userSize)) return true;
    return ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) != FALSE;
}

// The known folder, not an environment variable: %APPDATA% can be unset or
// changed by whoever starts the program.
std::string userSettingsFolder() {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path);
    std::string folder;
    if (SUCCEEDED(result) && path != nullptr && path[0] != L'\0') {
        folder = win::narrow(path);
        if (folder.back() != '\\') folder += '\\';
        folder += "Rowquill\\";
    }
    ::CoTaskMemFree(path);
    return folder;
}

bool makeSettingsFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    const std::wstring name = win::widen(path);
    if (::CreateDirectoryW(name.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return true;
    if (::GetLastError() != ERROR_PATH_NOT_FOUND) return false;
    const std::string parent = folderOf(path);
    if (parent == path || !makeSettingsFolder(parent)) return false;
    return ::CreateDirectoryW(name.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace rq::detail
