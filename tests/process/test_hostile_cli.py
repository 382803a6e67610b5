"""Files nobody here wrote, through rowquill-cli. Each has its defined
result: every byte of the source reaches the project file by the line and
field rules (exit 0), or the tool refuses with one clear line naming the file
(exit 1 for a file it cannot read or write, 2 for a source without data rows)
and writes nothing. Every run has a time limit: a FIFO or a device must be
refused at once, never read until the end of time."""
import os
import stat
import subprocess
import sys
import unittest

import rowquill_testlib as lib

CLI = lib.CLI
ACCESS_DENIED = "ファイルへのアクセスが拒否されました"
BAD_NAME = "不正なファイル名です"
NO_DATA_ROW = "データ行がありません"


# How long a run may take before it counts as hung: not a speed check (the
# runs it guards end at once or never).
HANG_LIMIT = 300


def run_cli(args, timeout=120):
    return lib.run_cli(args, title="T", copyright="C", quiet=True, timeout=timeout)


def pages(project):
    """The page blocks of a project file, each as its list of lines (cells
    hold no CR, so CR LF only ever ends a line)."""
    assert project.endswith(b"\r\n//End//\r\n"), project[-40:]
    lines = project[:-2].split(b"\r\n")
    starts = [i for i, l in enumerate(lines)
              if l == b"//Page//" and i + 1 < len(lines) and lines[i + 1].startswith(b"HLP")]
    return [lines[s:e] for s, e in zip(starts, starts[1:] + [len(lines) - 1])]


def many_fields(prefix, n):
    return b",".join(b"%s%d" % (prefix, i) for i in range(n))


MB100 = 100 * 1024 * 1024

# name, source bytes, extra options, check(pages) for the written project
DATA_CASES = [
    ("100 MB line", lambda: b"T,E,K\r\n" + b"x" * MB100 + b"\r\n", [],
     lambda p: (len(p) == 1 and p[0][2] == b"x" * MB100
                and p[0][11] == b"{\\f3\\b\\i\\fs32\\cf2 " + b"x" * MB100 + b"}")),
    ("100,000 fields in one line",
     lambda: many_fields(b"f", 100000) + b"\r\n" + many_fields(b"v", 100000) + b"\r\n", [],
     lambda p: (len(p) == 1 and p[0][2] == b"v0" and p[0][3] == b"v2"
                and sum(l.startswith(b"{\\b\\i\\cf5") for l in p[0]) == 99997
                and p[0][-4:-2] == [b"{\\b\\i\\cf5f99999}", b"    v99999"])),
    ("NUL bytes", lambda: b"Name,Text,Keys\r\na\x00b,c\x00,\x00\r\n", [],
     lambda p: len(p) == 1 and p[0][2:4] == [b"a\x00b", b"\x00"] and p[0][13] == b"c\x00"),
    ("lone CR line ends", lambda: b"Name,Text,Keys\rApple,red,fruit\r", [],
     lambda p: len(p) == 1 and p[0][2:4] == [b"Apple", b"fruit"]),
    ("Ctrl-Z in the middle", lambda: b"Name,Text,Keys\r\nA,1,k\r\nB\x1a,2,k\r\nC,3,k\r\n", [],
     lambda p: [pg[2] for pg in p] == [b"A", b"B"]),
    ("lead byte at the very end", lambda: b"Name,Text,Keys\r\nA,1,\x82", [],
     lambda p: len(p) == 1 and p[0][3] == b"\x82"),
    ("UTF-8 byte-order mark", lambda: b"\xef\xbb\xbfName,Text,Keys,Price\r\nA,1,k,9\r\n",
     ["--title-column", "2", "--explanation-column", "3", "--keyword-column", "4"],
     lambda p: len(p) == 1 and p[0][-4:-2] == [b"{\\b\\i\\cf5Name}", b"    A"]),  # the mark says UTF-8 and is dropped
    # CR is followed by a NUL, not LF: three lines, two pages.
    ("UTF-16 file", lambda: b"\xff\xfe" + "Name,Text\r\n1,2\r\n".encode("utf-16-le"), [],
     lambda p: [pg[2] for pg in p] == [b"\x00\n\x001\x00", b"\x00\n\x00"]),
]


class Scratch:
    """A scratch folder, removed when the test ends (some hold 100 MB)."""

    def __init__(self, test):
        self.path = lib.scratch_dir(test, prefix="rowquill-hostile-cli-")

    def file(self, name, content=None):
        p = os.path.join(self.path, name)
        if content is not None:
            with open(p, "wb") as f:
                f.write(content)
        return p

    def listing(self):
        return sorted(os.listdir(self.path))


class HostileSources(unittest.TestCase):
    def test_every_byte_reaches_the_project(self):
        for name, make, extra, check in DATA_CASES:
            with self.subTest(name):
                s = Scratch(self)
                source = s.file("source.csv", make())
                out = s.file("out.twp")
                r = run_cli([source, "-o", out, *extra])
                self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
                with open(out, "rb") as f:
                    project = f.read()
                self.assertTrue(check(pages(project)), project[:300])
                self.assertEqual(s.listing(), ["out.twp", "source.csv"])

    def test_a_single_100_mb_line_is_a_header_without_data(self):
        s = Scratch(self)
        source = s.file("one-line.csv", b"y" * MB100)
        r = run_cli([source, "-o", s.file("out.twp")])
        err = r.stderr.decode("utf-8", "replace")
        self.assertEqual(r.returncode, 2, err)
        self.assertIn(NO_DATA_ROW, err)
        self.assertEqual(s.listing(), ["one-line.csv"])

    @unittest.skipIf(os.environ.get("ROWQUILL_SANITIZED") == "1",
                     "a sanitizer's own memory would be measured")
    def test_memory_per_field_stays_small(self):
        # A header and a data row of 4,000,000 one-byte fields each (16 MB).
        # The reader holds a few copies of the longest line, and then at
        # most 8 bytes a field; 16 leaves room for the allocator. One string
        # per field took over 100.
        fields = 4_000_000
        s = Scratch(self)
        source = s.file("wide.csv",
                        b",".join([b"a"] * fields) + b"\r\n" + b",".join([b"b"] * fields) + b"\r\n")
        size = os.path.getsize(source)
        # The peak resident set of the tool alone, measured in a process of
        # its own so that no other child counts.
        probe = ("import resource, subprocess, sys\n"
                 "r = subprocess.run(sys.argv[1:], capture_output=True)\n"
                 "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
        out = subprocess.run(
            [sys.executable, "-c", probe, CLI, source, "-o", s.file("wide.twp"),
             "--title", "T", "--copyright", "C", "--quiet"],
            capture_output=True, text=True, timeout=300, check=True).stdout.split()
        status, peak_kib = int(out[0]), int(out[1])
        self.assertEqual(status, 0)
        bound = 8 * 2**20 + 4 * size + 16 * 2 * fields
        self.assertLess(peak_kib * 1024, bound,
                        "%.0f MiB for %d fields" % (peak_kib / 1024, 2 * fields))

    def test_refused_with_a_clear_message_instead_of_read_forever(self):
        s = Scratch(self)
        fifo = s.file("pipe.csv")
        os.mkfifo(fifo)
        cases = [
            ("FIFO", fifo, 1, ACCESS_DENIED),
            ("/dev/zero", "/dev/zero", 1, ACCESS_DENIED),
            ("folder", s.path, 1, ACCESS_DENIED),
            ("path through a missing folder", os.path.join(s.path, "missing", "a.csv"), 1, BAD_NAME),
        ]
        for name, source, status, message in cases:
            with self.subTest(name):
                out = os.path.join(Scratch(self).path, "out.twp")
                try:
                    r = run_cli([source, "-o", out], timeout=HANG_LIMIT)
                except subprocess.TimeoutExpired:
                    self.fail(f"{name}: hung reading (still running after {HANG_LIMIT} s)")
                err = r.stderr.decode("utf-8", "replace")
                self.assertEqual(r.returncode, status, err)
                self.assertIn(message, err)
                self.assertIn(source, err)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertFalse(os.path.exists(out))

    def test_project_name_that_is_no_regular_file_is_refused(self):
        s = Scratch(self)
        source = s.file("source.csv", b"Name,Text,Keys\r\nA,1,k\r\n")
        fifo = s.file("pipe.twp")
        os.mkfifo(fifo)
        folder = s.file("folder.twp")
        os.mkdir(folder)
        cases = [
            ("FIFO", fifo, ACCESS_DENIED),
            ("folder", folder, ACCESS_DENIED),
            ("missing folder", os.path.join(s.path, "missing", "out.twp"), BAD_NAME),
        ]
        for name, out, message in cases:
            with self.subTest(name):
                try:
                    r = run_cli([source, "-o", out], timeout=HANG_LIMIT)
                except subprocess.TimeoutExpired:
                    self.fail(f"{name}: hung writing (still running after {HANG_LIMIT} s)")
                err = r.stderr.decode("utf-8", "replace")
                self.assertEqual(r.returncode, 1, err)
                self.assertIn(message, err)
                self.assertEqual(sorted(os.listdir(s.path)), ["folder.twp", "pipe.twp", "source.csv"])
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
