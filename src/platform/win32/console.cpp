#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/win32/win_calls.h"

// LocalFree and CommandLineToArgvW.
#include <shellapi.h>

namespace rq::console {
namespace {

HANDLE handleOf(Stream stream) {
    return ::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return out;
    for (int i = 1; i < count; ++i) out.push_back(win::narrow(wide[i]));
    ::LocalFree(wide);
    return out;
}

bool write(Stream stream, std::string_view utf8) {
    std::FILE* f = stream == Stream::Out ? stdout : stderr;
    std::fflush(f);
    HANDLE h = handleOf(stream);
    if (isConsole(h)) {
        const std::wstring wide = win::widen(utf8);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD put = 0;
            const auto n = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!::WriteConsoleW(h, wide.data() + done, n, &put, nullptr) || put == 0) return false;
            done += put;
        }
        return true;
    }
    // A file or a pipe gets the bytes as they are (the C streams' text mode
    // would turn each LF into CR LF).
    while (!utf8.empty()) {
        DWORD put = 0;
        const auto n = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), std::size_t{1} << 20));
        if (!::WriteFile(h, utf8.data(), n, &put, nullptr) || put == 0) return false;
        utf8.remove_prefix(put);
    }
    return true;
}

bool stderrIsTerminal() { return isConsole(handleOf(Stream::Err)); }

void reportFileSizeLimitAsError() {}  // the system has no such signal

}  // namespace rq::console
