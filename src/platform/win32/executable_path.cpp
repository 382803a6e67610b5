#include "platform/program_dir.h"
#include "platform/win32/win_calls.h"

namespace rq::detail {

// Long names (\\?\ paths beyond MAX_PATH) need a larger buffer than the
// first try: GetModuleFileNameW cuts the name and says so.
std::string executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return win::narrow(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace rq::detail
