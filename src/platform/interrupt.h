#pragma once
// Ctrl-C, SIGTERM and SIGHUP in a batch run: the handler only records the
// signal. The work looks at it between two pages, and AtomicFileWriter looks
// once more just before its rename, so that an interrupted run never
// replaces the old file. Until catchInterrupts() is called (the window never
// calls it) interruptSignal() stays 0.
namespace rq {

// Catches the signals from now on.
void catchInterrupts();
// The signal caught, or 0.
int interruptSignal();
// Forgets a caught signal (for tests that raise one on purpose).
void forgetInterrupt();

// Thrown where the work stops for a caught signal.
struct Interrupted {
    int signal;
};

}  // namespace rq
