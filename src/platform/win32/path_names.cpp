#include "platform/path_names.h"

#include "platform/win32/win_calls.h"

namespace rq {
namespace {

constexpr const char* kSeparators = "\\/:";

// Where the name part starts: after the last separator.
std::size_t nameStart(const std::string& path) {
    const auto last = path.find_last_of(kSeparators);
    return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t start = nameStart(path);
    if (start == 0) return ".";
    std::string folder = path.substr(0, start);
    // The separator goes, but for a root ("\", "C:\", "C:").
    if (folder.back() != ':' && folder.size() > 1 && folder[folder.size() - 2] != ':') folder.pop_back();
    return folder;
}

std::string nameOf(const std::string& path) { return path.substr(nameStart(path)); }

std::string settingsBytesFromName(const std::string& name) {
    const std::wstring wide = win::widen(name);
    if (wide.empty()) return {};
    BOOL lost = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                        static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          out.data(), n, nullptr, &lost);
    // A code page that reports no loss (UTF-8 as the ANSI code page) must
    // still give the name back as itself.
    if (lost || nameFromSettingsBytes(out) != name) return {};
    return out;
}

std::string nameFromSettingsBytes(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return win::narrow(wide);
}

}  // namespace rq
