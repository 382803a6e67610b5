#pragma once
// Ctrl-C, SIGTERM and SIGHUP while the project file is written: the writer is
// stopped between two pages so that its temporary file is removed on the way
// out and an earlier project file stays as it was.
namespace rq::cli {

// Catches the signals from now on (the handler only sets a flag).
void catchInterrupts();
// The signal caught, or 0.
int interruptSignal();

}  // namespace rq::cli
