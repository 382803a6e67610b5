// Ctrl-C and Ctrl-Break, and the console closing or the session ending, in a
// batch run on Windows: the console control handler records them as the
// signal numbers the POSIX side uses (SIGINT, SIGTERM), so a run stops the
// same way and exits with the same code. The handler runs on a thread of
// its own; the work looks at the flag between two pages and once more just
// before the file is replaced.
#include <csignal>

#include "platform/interrupt.h"
#include "platform/win32/win_calls.h"

namespace rq {

namespace {

volatile LONG caught = 0;

// The system ends the process soon after the handler returns for a close,
// log-off or shut-down; waiting a little here lets the run stop at a page
// and remove its temporary file first (the system allows some seconds).
constexpr DWORD kGraceMilliseconds = 3000;

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ::InterlockedExchange(&caught, SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            ::InterlockedExchange(&caught, SIGTERM);
            ::Sleep(kGraceMilliseconds);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void catchInterrupts() { ::SetConsoleCtrlHandler(onControl, TRUE); }

int interruptSignal() { return static_cast<int>(::InterlockedCompareExchange(&caught, 0, 0)); }

void forgetInterrupt() { ::InterlockedExchange(&caught, 0); }

}  // namespace rq
