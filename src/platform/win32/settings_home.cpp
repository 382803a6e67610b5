// Where the settings file may live on Windows: whether the program folder
// is the user's to write, and the user's Roaming AppData folder.
#include "platform/win32/win_calls.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/path_names.h"
#include "platform/program_dir.h"

namespace rq::detail {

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
