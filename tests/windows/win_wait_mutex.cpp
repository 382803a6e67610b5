// Waits until no process holds the named mutex any more: the Wine window
// tests start a new copy of the program only once the previous copy's
// single-instance mutex is gone. Under Wine a process's handles are closed
// by the Wine server after the Unix process has ended, so the end of that
// process alone does not tell that a new copy would be let in.
//   win_wait_mutex <name> <milliseconds>
// Exits 0 once the name is free, 1 when it is still held after the time
// given (a hang guard; the caller says which copy still holds it).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const ULONGLONG limit = ::GetTickCount64() + std::wcstoull(argv[2], nullptr, 10);
    for (;;) {
        HANDLE m = ::OpenMutexW(SYNCHRONIZE, FALSE, argv[1]);
        if (m == nullptr && ::GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
        if (m != nullptr) ::CloseHandle(m);
        if (::GetTickCount64() >= limit) return 1;
        ::Sleep(50);
    }
}
