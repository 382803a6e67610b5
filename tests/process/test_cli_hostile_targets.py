"""rowquill-cli against hostile options, targets, signals and limits: texts
that would break the project file's header, a target that is the source or
standard output, links planted in /tmp, a Ctrl-C while the file is synced,
a file size limit, temporary files left by a kill, and a memory limit. Each
run either writes what it should or refuses with one line on stderr, and an
earlier project file stays as it was."""
import fcntl
import os
import resource
import signal
import subprocess
import sys
import time
import unittest

import rowquill_testlib as lib

CLI = lib.CLI
SLOW_FSYNC = os.environ.get("ROWQUILL_SLOW_FSYNC", "")
APPLE = b"Name,Text,Keys,Price\r\nApple,A red\x81\x5efruit,fruit,120\r\n"
SENTINEL = b"an earlier project file\r\n"
ACCESS_DENIED = "ファイルへのアクセスが拒否されました"
NOBODY = 65534


def sanitized_build():
    """Sanitizer builds reserve terabytes of address space: no ulimit -v."""
    if not os.path.exists(CLI):
        return False
    with open(CLI, "rb") as f:
        return b"__asan_init" in f.read()


class Folder:
    """A scratch folder with a source file and an earlier project file."""

    def __init__(self, test, content=APPLE, mode=None):
        self.path = lib.scratch_dir(test, prefix="rowquill-targets-")
        if mode is not None:
            os.chmod(self.path, mode)
        self.source = self.put("data.csv", content)
        self.output = self.put("out.twp", SENTINEL)

    def file(self, name):
        return os.path.join(self.path, name)

    def put(self, name, content):
        with open(self.file(name), "wb") as f:
            f.write(content)
        return self.file(name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.path))


def cli(args, title="T", copyright="C", **kw):
    return lib.run_cli(args, title=title, copyright=copyright, quiet=True, **kw)


def expected_project(test, title="T", copyright="C"):
    """The project file the tool writes for APPLE into a file."""
    f = Folder(test)
    r = cli([f.source, "-o", f.file("fresh.twp")], title, copyright)
    test.assertEqual(r.returncode, 0, r.stderr.decode())
    return f.read("fresh.twp")


class Refusals(unittest.TestCase):
    """Exit 2, one line naming the cause, nothing written."""

    def test_refused_options(self):
        # name, extra arguments, how to set up (folder -> -o target), title,
        # copyright, texts the error line holds
        cases = [
            ("CR LF in the title", [], None, "a\r\nb", "C", ["--title", "改行"]),
            ("title from a Windows text file", [], None, "My Help\r\r\n", "C", ["--title", "改行"]),
            ("LF in the copyright", [], None, "T", "(C)\nX", ["--copyright", "改行"]),
            ("target is the source", [], lambda f: f.source, "T", "C", ["原料ファイルと同じ"]),
            ("target is a link to the source", [],
             lambda f: (os.symlink("data.csv", f.file("link.twp")), f.file("link.twp"))[1], "T", "C",
             ["原料ファイルと同じ"]),
            ("target is a hard link to the source", [],
             lambda f: (os.link(f.source, f.file("hard.twp")), f.file("hard.twp"))[1], "T", "C",
             ["原料ファイルと同じ"]),
            ("overlong solidus", [], None, "a\xc0\xafb".encode("latin-1").decode("utf-8", "surrogateescape"),
             "C", ["--title", "UTF-8 として読めない"]),
            ("column beyond 64 bits", ["--title-column", "99999999999999999999999"], None, "T", "C",
             ["--title-column 99999999999999999999999 は範囲外"]),
        ]
        for name, extra, target, title, copyright, expected in cases:
            with self.subTest(name):
                f = Folder(self)
                out = target(f) if target else f.output
                before = {n: f.read(n) for n in f.listing() if os.path.isfile(f.file(n))}
                r = cli([f.source, "-o", out, *extra], title, copyright)
                err = r.stderr.decode("utf-8", "replace")
                self.assertEqual(r.returncode, 2, err)
                self.assertEqual(err.count("\n"), 1, err)
                for text in expected:
                    self.assertIn(text, err)
                self.assertNotIn("U+002F", err)
                self.assertNotIn("18446744073709551615", err)
                self.assertEqual({n: f.read(n) for n in f.listing() if os.path.isfile(f.file(n))}, before)
                self.assertEqual(r.stdout, b"")

    def test_break_text_may_hold_cr_lf(self):
        # Only searched for, never written as it is: LF alone is an
        # ordinary byte of a cell, and "\r\n" matches nothing.
        f = Folder(self, b"A,B,C\r\nt,one/\ntwo,k\r\n")
        for text, explanation in (("/\n", b"one\r\ntwo"), ("/\r\n", b"one/\ntwo")):
            r = cli([f.source, "-o", f.output, "--line-break", text])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(b"\\par\\pard\r\n" + explanation + b"\r\n\r\n", f.read("out.twp"))

    def test_names_and_options_are_shown_escaped(self):
        # name, how the name or option is given (folder, text -> arguments),
        # exit status, the bytes it is given as, how stderr shows them
        missing = lambda f, t: [os.path.join(f.path.encode(), t), "-o", f.output]
        column = lambda f, t: [f.source, "-o", f.output, b"--title-column", t]
        cases = [
            ("newline", missing, 1, b"no\nsuch.csv", b"no\\x0Asuch.csv"),
            ("bell and ESC", missing, 1, b"bell\x07\x1b[31m.csv", b"bell\\x07\\x1B[31m.csv"),
            ("C1 CSI U+009B", missing, 1, b"a\xc2\x9b2J.csv", b"a\\xC2\\x9B2J.csv"),
            ("C1 NEL U+0085", missing, 1, b"a\xc2\x85.csv", b"a\\xC2\\x85.csv"),
            ("raw 0x9B", missing, 1, b"a\x9b2J.csv", b"a\\x9B2J.csv"),
            ("not UTF-8", missing, 1, b"bad\xff\xfe.csv", b"bad\\xFF\\xFE.csv"),
            ("RLO U+202E", missing, 1, b"vsc.\xe2\x80\xaetxt", b"vsc.\\xE2\\x80\\xAEtxt"),
            ("isolate U+2067", missing, 1, b"\xe2\x81\xa7a.csv", b"\\xE2\\x81\\xA7a.csv"),
            ("RLO in an option", column, 2, b"1\xe2\x80\xae2", b"1\\xE2\\x80\\xAE2"),
            ("CSI in an option", column, 2, b"\xc2\x9b1", b"\\xC2\\x9B1"),
        ]
        for name, argv, status, given, shown in cases:
            with self.subTest(name):
                f = Folder(self)
                r = cli(argv(f, given))
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
                self.assertIn(shown, r.stderr)
                line = r.stderr[:-1].decode("utf-8")  # no byte that is not UTF-8 is left
                self.assertFalse([c for c in line if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F
                                  or 0x202A <= ord(c) <= 0x202E or 0x2066 <= ord(c) <= 0x2069], repr(line))


class StandardOutput(unittest.TestCase):
    """-o - and the names that lead to standard output write a stream."""

    def test_stream_targets(self):
        want = expected_project(self)
        for target in ("-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "link"):
            with self.subTest(target):
                f = Folder(self)
                if target == "link":
                    os.symlink("/dev/stdout", f.file("to-stdout.twp"))
                    target = f.file("to-stdout.twp")
                log = f.put("build.log", b"earlier log lines\n")
                with open(log, "ab") as out:
                    r = cli([f.source, "-o", target], stdout=out, stderr=subprocess.PIPE)
                self.assertEqual(r.returncode, 0, r.stderr)
                # Appended to the log, which keeps its lines: no replace.
                self.assertEqual(f.read("build.log"), b"earlier log lines\n" + want)
                self.assertEqual(f.listing(), ["build.log", "data.csv", "out.twp"] +
                                 (["to-stdout.twp"] if "to-stdout.twp" in f.listing() else []))

    def test_stream_into_a_pipe(self):
        f = Folder(self)
        r = cli([f.source, "-o", "-"])
        self.assertEqual((r.returncode, r.stdout), (0, expected_project(self)))

    def test_stdout_that_is_the_source_is_refused(self):
        f = Folder(self)
        with open(f.source, "ab") as out:
            r = cli([f.source, "-o", "-"], stdout=out, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 2)
        self.assertIn("原料ファイルと同じ", r.stderr.decode())
        self.assertEqual(f.read("data.csv"), APPLE)


@unittest.skipUnless(os.geteuid() == 0, "needs root to own links as another user")
class PlantedLinks(unittest.TestCase):
    """Links are followed only where the kernel's protected_symlinks would."""

    def test_links_by_owner_and_folder(self):
        # folder mode, folder owner, link owner, followed?
        cases = [
            ("another user's link in a sticky world-writable folder", 0o1777, 0, NOBODY, False),
            ("our own link there", 0o1777, 0, 0, True),
            ("the folder owner's link there", 0o1777, NOBODY, NOBODY, True),
            ("another user's link in a folder that is not sticky", 0o777, 0, NOBODY, True),
            ("another user's link in a folder that is sticky but not world-writable", 0o1755, 0, NOBODY,
             True),
        ]
        for name, mode, folder_owner, link_owner, followed in cases:
            with self.subTest(name):
                f = Folder(self)
                victim = f.put("victim", b"precious\n")
                planted = lib.scratch_dir(self, prefix="rowquill-sticky-")
                os.chmod(planted, mode)
                os.chown(planted, folder_owner, 0)
                link = os.path.join(planted, "out.twp")
                os.symlink(victim, link)
                os.lchown(link, link_owner, 0)
                r = cli([f.source, "-o", link])
                if followed:
                    self.assertEqual(r.returncode, 0, r.stderr.decode())
                    self.assertTrue(f.read("victim").startswith(b"Tomewright Project"))
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(ACCESS_DENIED, r.stderr.decode())
                    self.assertEqual(f.read("victim"), b"precious\n")
                self.assertEqual(os.listdir(planted), ["out.twp"])


def many_pages(n=20000):
    return b"A,B,C,D\r\n" + b"".join(b"t%d,e%d,k,x\r\n" % (i, i) for i in range(n))


@unittest.skipUnless(os.path.exists(SLOW_FSYNC), "the slow-fsync helper library is not built")
class SignalsAndKills(unittest.TestCase):
    def start_in_fsync(self, f, delay_ms):
        """Starts a run that sits in its fsync for delay_ms; returns once it is there."""
        mark = f.file("in-fsync")
        env = dict(os.environ, LD_PRELOAD=SLOW_FSYNC, ROWQUILL_FSYNC_MARK=mark,
                   ROWQUILL_FSYNC_DELAY_MS=str(delay_ms),
                   ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        p = subprocess.Popen([CLI, f.source, "-o", f.output, "--title", "T", "--copyright", "C", "--quiet"],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Waits for the mark by polling; the poll count is only a hang guard
        # (a run that never reaches its fsync), never a timing check.
        for _ in range(6000):
            if os.path.exists(mark):
                break
            self.assertIsNone(p.poll(), "finished without an fsync")
            time.sleep(0.01)
        else:
            p.kill()
            p.wait()
            self.fail("the run never reached its fsync")
        os.unlink(mark)
        return p

    def test_ctrl_c_during_fsync_keeps_the_earlier_file(self):
        f = Folder(self, many_pages())
        p = self.start_in_fsync(f, 1500)
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 128 + signal.SIGINT, err.decode())
        self.assertIn("中断しました", err.decode())
        self.assertEqual(f.read("out.twp"), SENTINEL)
        self.assertEqual(f.listing(), ["data.csv", "out.twp"])

    def test_temporary_file_of_a_killed_run_is_removed_by_the_next(self):
        f = Folder(self, many_pages())
        # Someone else's files in the folder: a backup, a copy tool's file in
        # progress, names that look like ours, and one of our name that is
        # being written right now (its lock is held).
        others = {".out.twp.backup": b"precious", ".out.twp.Orig42": b"x",
                  ".out.twp.AbC123": b"rsync in progress",
                  ".out.twp.rowquill-AbC12.tmp": b"short suffix",
                  ".out.twp.rowquill-AbC123": b"no ending",
                  ".other.twp.rowquill-AbC123.tmp": b"another target",
                  "out.twp.rowquill-AbC123.tmp": b"not hidden",
                  ".out.twp.rowquill-held01.tmp": b"held"}
        for name, content in others.items():
            f.put(name, content)
        if os.geteuid() == 0:
            others[".out.twp.rowquill-nobody.tmp"] = b"another user's"
            f.put(".out.twp.rowquill-nobody.tmp", b"another user's")
            os.chown(f.file(".out.twp.rowquill-nobody.tmp"), NOBODY, NOBODY)
        os.symlink("data.csv", f.file(".out.twp.rowquill-link01.tmp"))
        held = open(f.file(".out.twp.rowquill-held01.tmp"), "r+b")
        self.addCleanup(held.close)
        fcntl.lockf(held, fcntl.LOCK_EX | fcntl.LOCK_NB)

        p = self.start_in_fsync(f, 5000)
        p.kill()
        p.communicate(timeout=60)
        stale = [n for n in f.listing()
                 if n.startswith(".out.twp.") and n not in others and n != ".out.twp.rowquill-link01.tmp"]
        self.assertEqual(len(stale), 1, f.listing())
        self.assertRegex(stale[0], r"^\.out\.twp\.rowquill-[A-Za-z0-9]{6}\.tmp$")

        r = cli([f.source, "-o", f.output])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertTrue(f.read("out.twp").endswith(b"//End//\r\n"))
        self.assertEqual(f.listing(), sorted(["data.csv", "out.twp", ".out.twp.rowquill-link01.tmp", *others]))
        for name, content in others.items():
            self.assertEqual(f.read(name), content)
        self.assertEqual(os.readlink(f.file(".out.twp.rowquill-link01.tmp")), "data.csv")


class Limits(unittest.TestCase):
    def test_file_size_limit_takes_the_error_path(self):
        f = Folder(self, many_pages())

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

        r = cli([f.source, "-o", f.output], preexec_fn=limit)
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 1, (r.returncode, err))
        self.assertIn(f.output + ": I/O エラー (223)", err)
        self.assertEqual(f.read("out.twp"), SENTINEL)
        self.assertEqual(f.listing(), ["data.csv", "out.twp"])

    @unittest.skipIf(sanitized_build(), "address space limits do not suit the sanitizer build")
    def test_wide_row_under_a_memory_limit(self):
        # A data line of 4 million empty fields: its fields take about
        # 16 MB and the reader's buffers about as much, the writer nothing
        # per column (it converts in 45 MB of address space; a one-row file
        # in 25). Then the same line under a limit that cannot hold it: the
        # memory message, no kill.
        width = 4_000_000
        f = Folder(self, b"T,E,K\r\n" + b"," * width + b"\r\n")
        for limit_mb, status in ((400, 0), (35, 1)):
            with self.subTest(limit_mb=limit_mb):
                def limit():
                    resource.setrlimit(resource.RLIMIT_AS, (limit_mb << 20, limit_mb << 20))

                r = cli([f.source, "-o", f.output], preexec_fn=limit)
                err = r.stderr.decode()
                self.assertEqual(r.returncode, status, err)
                if status == 0:
                    self.assertEqual(f.read("out.twp").count(b"{\\b\\i\\cf5}\r\n    \r\n"), width - 2)
                else:
                    self.assertIn("メモリが足りない", err)
                    self.assertEqual(err.count("\n"), 1, err)
                self.assertEqual(f.listing(), ["data.csv", "out.twp"])
                with open(f.output, "wb") as out:
                    out.write(SENTINEL)


if __name__ == "__main__":
    if not os.path.exists(CLI):
        sys.exit(f"rowquill-cli not found in {lib.PROGRAM_DIR!r}")
    unittest.main(verbosity=2)
