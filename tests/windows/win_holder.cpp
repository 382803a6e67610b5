// A second process for the Windows tests: holds a file open with a given
// share mode, or a named mutex, until its standard input ends.
//   win_holder file <path> <reader|writer|lenient>
//     reader:  read access, sharing reading only (a reader under our rule)
//     writer:  write access, sharing reading only (a writer under our rule)
//     lenient: read access, sharing reading and writing but not deleting
//   win_holder mutex <name>
// Prints "held" once it holds, or "failed <code>" and exits 1.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void waitForEndOfInput() {
    char buffer[64];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {}
}

int report(bool ok) {
    if (ok)
        std::printf("held\n");
    else
        std::printf("failed %lu\n", ::GetLastError());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring what = argv[1];
    if (what == L"file" && argc == 4) {
        const std::wstring kind = argv[3];
        const DWORD access = kind == L"writer" ? GENERIC_WRITE : GENERIC_READ;
        const DWORD share = kind == L"lenient" ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
        HANDLE h =
            ::CreateFileW(argv[2], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (report(h != INVALID_HANDLE_VALUE) != 0) return 1;
        waitForEndOfInput();
        ::CloseHandle(h);
        return 0;
    }
    if (what == L"mutex") {
        HANDLE m = ::CreateMutexW(nullptr, FALSE, argv[2]);
        if (report(m != nullptr) != 0) return 1;
        waitForEndOfInput();
        ::CloseHandle(m);
        return 0;
    }
    return 2;
}
