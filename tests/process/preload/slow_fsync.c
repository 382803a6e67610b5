/* Preloaded into rowquill-cli by process tests: every fsync() first creates
 * the file named by $ROWQUILL_FSYNC_MARK (so the test knows the tool is in
 * fsync now) and then takes $ROWQUILL_FSYNC_DELAY_MS milliseconds, however
 * many signals arrive meanwhile, before it syncs. A signal sent after the
 * mark appears therefore lands while the tool sits in fsync. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
    const char* mark = getenv("ROWQUILL_FSYNC_MARK");
    if (mark) {
        int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m >= 0) close(m);
    }
    const char* delay = getenv("ROWQUILL_FSYNC_DELAY_MS");
    long ms = delay ? atol(delay) : 0;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    return (int)syscall(SYS_fsync, fd);
}
