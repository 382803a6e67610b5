"""rowquill-cli reads its source twice (a survey, then the pages): a source
whose size or modification time changes between the two passes is refused
with nothing written, an unchanged one converts as in one go. A test build of the tool
(rowquill-cli-paused) stops itself between the passes, so the test changes
the file at exactly that point, without timing."""
import os
import signal
import subprocess
import unittest

import rowquill_testlib as lib

CLI = lib.CLI
PAUSED_CLI = os.environ["ROWQUILL_CLI_PAUSED"]
SOURCE = b"Name,Text,Keys,Price\r\n" + b"".join(
    b"Item %d,text %d\x81\x5emore,key,%d\r\n" % (i, i, i) for i in range(1, 200))
SENTINEL = b"an earlier project file\r\n"


def grow(path):
    with open(path, "ab") as f:
        f.write(b"Late,row,added,1\r\n")


def same_size_new_time(path):
    with open(path, "r+b") as f:
        f.write(b"Nome")
    st = os.stat(path)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns + 1_000_000_000))


def same_size_time_restored(path):
    """What "cp -p" leaves: other bytes, the same size, the old time."""
    st = os.stat(path)
    with open(path, "r+b") as f:
        f.write(b"Nome")
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))


def only_new_time(path):
    st = os.stat(path)
    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns - 5_000_000_000))


def shrink(path):
    with open(path, "r+b") as f:
        f.truncate(len(SOURCE) // 2)


def unchanged(path):
    pass


class ChangedBetweenPasses(unittest.TestCase):
    def setUp(self):
        self.dir = lib.scratch_dir(self, prefix="rowquill-cli-stream-")
        self.source = os.path.join(self.dir, "items.csv")
        self.output = os.path.join(self.dir, "items.twp")

    def args(self, program=CLI, output=None):
        return [program, self.source, "-o", output or self.output, "--title", "T", "--copyright", "C",
                "--line-break", "／"]

    def run_with_change(self, change, output=None):
        """Runs the tool, applies `change` while it is stopped between the
        passes, lets it go on; returns (exit status, stderr text)."""
        p = subprocess.Popen(self.args(PAUSED_CLI, output), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            _, status = os.waitpid(p.pid, os.WUNTRACED)
            self.assertTrue(os.WIFSTOPPED(status), "the tool stops between its passes")
            change(self.source)
            os.kill(p.pid, signal.SIGCONT)
            _, err = p.communicate(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        return p.returncode, err.decode("utf-8", "replace")

    def test_changed_source_is_refused_and_nothing_written(self):
        for change in (grow, same_size_new_time, same_size_time_restored, only_new_time, shrink):
            with self.subTest(change.__name__):
                with open(self.source, "wb") as f:
                    f.write(SOURCE)
                with open(self.output, "wb") as f:
                    f.write(SENTINEL)
                status, err = self.run_with_change(change)
                self.assertEqual(status, 1, err)
                self.assertIn(self.source, err)
                self.assertIn("変更されました", err)
                self.assertEqual(err.count("\n"), 1, "one error line")
                with open(self.output, "rb") as f:
                    self.assertEqual(f.read(), SENTINEL, "the earlier project file is kept")
                self.assertEqual(sorted(os.listdir(self.dir)), ["items.csv", "items.twp"],
                                 "no temporary file left")

    def test_a_stream_target_is_said_to_stop_part_way(self):
        # Pages already sent down a stream stay there: the message must not
        # claim that nothing was written.
        for target in ("-", "/dev/stdout"):
            with self.subTest(target):
                with open(self.source, "wb") as f:
                    f.write(SOURCE)
                status, err = self.run_with_change(grow, output=target)
                self.assertEqual(status, 1, err)
                self.assertIn("変更されました", err)
                self.assertIn("途中で止まっています", err)
                self.assertNotIn("書き込まれていません", err)

    def test_unchanged_source_converts_as_without_the_stop(self):
        with open(self.source, "wb") as f:
            f.write(SOURCE)
        status, err = self.run_with_change(unchanged)
        self.assertEqual((status, err), (0, ""))
        with open(self.output, "rb") as f:
            stopped = f.read()
        r = lib.run_cli(self.args()[1:], timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.output, "rb") as f:
            self.assertEqual(f.read(), stopped)
        self.assertEqual(stopped.count(b"//Page//\r\n"), 199)


if __name__ == "__main__":
    unittest.main()
