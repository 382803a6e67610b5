#pragma once
// Test hook: makes the platform layer's file calls fail on purpose, and
// worker threads impossible to make.
// Every file call of the platform layer (open, read, write, fsync, rename,
// close, the share lock, making the temporary file and setting its mode)
// counts as one call; arm(n, err) makes the n-th counted call from now fail
// with error `err` — once, or that call and every later one. `err` is an
// errno value on POSIX systems and a Win32 error code (GetLastError) on
// Windows. The calls that
// clean up after a failure are not counted and never fail on purpose.
namespace rq::fault {

enum class Mode { Once, FromThenOn };

// While set, no worker thread can be made (worker_thread.h), as under a
// process limit: the work falls back to the caller's thread.
void refuseThreads(bool refuse);
bool threadsRefused();

void arm(long n, int err, Mode mode = Mode::Once);
void disarm();
// Number of counted calls since the last arm()/disarm().
long callsSinceArm();
// Called by the platform layer before each file call; returns 0 to go on or
// the error to fail with.
int check();

}  // namespace rq::fault
