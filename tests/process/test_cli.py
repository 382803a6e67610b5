"""rowquill-cli as a user runs it: the golden table through the command line,
every refusal with its exit status (and nothing written), help and version,
CP932 texts, the R7 rule, progress on a terminal only."""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import time
import unittest

import rowquill_testlib as lib

CLI = lib.CLI
run_cli = lib.run_cli

# Name,Text,Keys,Price / Apple,A red／fruit,fruit,120 ("／" is 81 5E in CP932)
APPLE = b"Name,Text,Keys,Price\r\nApple,A red\x81\x5efruit,fruit,120\r\n"
SENTINEL = b"an earlier project file\r\n"


def project_lines(data):
    assert data.endswith(b"\r\n"), data[-20:]
    return data[:-2].split(b"\r\n")


class Folder:
    """A scratch folder with a source file in it."""

    def __init__(self, name="data.csv", content=APPLE):
        self.path = lib.scratch_dir(prefix="rowquill-cli-")
        self.source = self.file(name)
        if content is not None:
            with open(self.source, "wb") as f:
                f.write(content)
        self.output = self.file("out.twp")

    def file(self, name):
        return os.path.join(self.path, name)

    def args(self, title="T", copyright="C", extra=()):
        a = [self.source, "-o", self.output]
        if title is not None:
            a += ["--title", title]
        if copyright is not None:
            a += ["--copyright", copyright]
        return a + list(extra)

    def listing(self):
        return sorted(os.listdir(self.path))

    def remove(self):
        lib.remove_tree(self.path)


# Refused runs: (name, source name, source bytes, how to build the arguments,
# exit status, texts the one error line must hold, texts it must not hold).
def _unreadable(f):
    os.chmod(f.source, 0)
    return f.args()


def _missing_folder(f):
    f.output = f.file("no/such/folder/out.twp")
    return f.args()


def _output_folder(f):
    f.output = f.file("sub")
    os.mkdir(f.output)
    return f.args()


REFUSALS = [
    ("empty title", "data.csv", APPLE, lambda f: f.args(title=""), 2, ["タイトル入力ください"], []),
    ("missing title", "data.csv", APPLE, lambda f: f.args(title=None), 2, ["タイトル入力ください"], []),
    ("title checked before copyright", "data.csv", APPLE, lambda f: f.args(title="", copyright=""), 2,
     ["タイトル入力ください"], ["著作権"]),
    ("empty copyright", "data.csv", APPLE, lambda f: f.args(copyright=""), 2, ["著作権表示入力ください"], []),
    ("title checked before the source", "missing.csv", None, lambda f: f.args(title=""), 2,
     ["タイトル入力ください"], []),
    ("source missing", "missing.csv", None, lambda f: f.args(), 1,
     ["missing.csv", "ファイルが見つかりません。このファイルはありません。"], []),
    ("source unreadable by its mode bits", "data.csv", APPLE, _unreadable, 1,
     ["data.csv", "ファイルへのアクセスが拒否されました。アクセスが許されていません。"], []),
    ("header only", "data.csv", b"Name,Text,Keys\r\n", lambda f: f.args(), 2, ["データ行がありません"], []),
    ("empty source", "data.csv", b"", lambda f: f.args(), 2, ["データ行がありません"], []),
    ("header only with an LF line end", "data.csv", b"a,b,c\n", lambda f: f.args(), 2,
     ["データ行がありません"], []),
    ("LF data in a file with a CR is one header line", "data.csv", b"a,b,c\nd,e,f\r", lambda f: f.args(), 2,
     ["データ行がありません"], []),
    ("UTF-8 character CP932 lacks", "data.csv", "名前,説明\n表,\"a,b😀\"\n".encode(), lambda f: f.args(), 2,
     ["data.csv", "2 行目 2 番目の項目", "「😀」", "U+1F600"], []),
    ("--encoding utf-8 on Shift-JIS bytes", "data.csv", APPLE, lambda f: f.args(extra=["--encoding", "utf-8"]), 2,
     ["data.csv", "2 行目", "0x81", "UTF-8"], []),
    ("--encoding of an unknown name", "data.csv", APPLE, lambda f: f.args(extra=["--encoding=sjis"]), 2,
     ["--encoding", "sjis", "shift-jis"], []),
    ("--encoding given twice", "data.csv", APPLE,
     lambda f: f.args(extra=["--encoding", "auto", "--encoding", "auto"]), 2, ["--encoding"], []),
    ("Ctrl-Z hides the data rows", "data.csv", b"a,b,c\r\n\x1ad,e,f\r\n", lambda f: f.args(), 2,
     ["データ行がありません"], []),
    ("R7 source without --line-break", "data.r7", APPLE, lambda f: f.args(), 2, ["R7", "--line-break \"\""], []),
    ("R7 in capitals without --line-break", "DATA.R7", APPLE, lambda f: f.args(), 2, ["R7", "--line-break"], []),
    ("R7 in mixed case without --line-break", "data.R7", APPLE, lambda f: f.args(), 2, ["--line-break"], []),
    ("column 0", "data.csv", APPLE, lambda f: f.args(extra=["--title-column", "0"]), 2, ["--title-column"], []),
    ("column past the header", "data.csv", APPLE, lambda f: f.args(extra=["--keyword-column", "5"]), 2,
     ["--keyword-column", "4"], []),
    ("column past the header though a row is wider", "data.csv", b"a,b\r\n1,2,3,4\r\n",
     lambda f: f.args(extra=["--explanation-column=3"]), 2, ["--explanation-column"], []),
    ("column beyond 64 bits", "data.csv", APPLE,
     lambda f: f.args(extra=["--title-column", "99999999999999999999999"]), 2, ["--title-column"], []),
    ("column not a number", "data.csv", APPLE, lambda f: f.args(extra=["--title-column", "-1"]), 2,
     ["--title-column", "-1"], []),
    ("unknown option", "data.csv", APPLE, lambda f: f.args(extra=["--titel", "x"]), 2, ["--titel", "--help"], []),
    ("option without its value", "data.csv", APPLE, lambda f: f.args(copyright=None, extra=["--copyright"]), 2,
     ["--copyright"], []),
    ("value given to a flag", "data.csv", APPLE, lambda f: f.args(extra=["--quiet=yes"]), 2, ["--quiet"], []),
    ("option given twice", "data.csv", APPLE, lambda f: f.args(extra=["--title", "U"]), 2, ["--title"], []),
    ("two sources", "data.csv", APPLE, lambda f: f.args() + [f.source], 2, ["原料ファイル"], []),
    ("no output named", "data.csv", APPLE, lambda f: [f.source, "--title", "T", "--copyright", "C"], 2, ["-o"], []),
    ("title CP932 lacks", "data.csv", APPLE, lambda f: f.args(title="ヘルプ\U0001F600"), 2,
     ["--title", "U+1F600", "\U0001F600"], []),
    ("copyright CP932 lacks", "data.csv", APPLE, lambda f: f.args(copyright="\u00a9 2024"), 2,
     ["--copyright", "U+00A9"], []),
    ("title not UTF-8", "data.csv", APPLE, lambda f: f.args(title=b"\x83\x77"), 2, ["--title", "UTF-8"], []),
    ("line break CP932 lacks", "data.csv", APPLE, lambda f: f.args(extra=["--line-break", "\u00e9"]), 2,
     ["--line-break", "U+00E9"], []),
    ("output in a missing folder", "data.csv", APPLE, _missing_folder, 1,
     ["no/such/folder/out.twp", "不正なファイル名です。フォルダ ", "no/such/folder がありません。"], []),
    ("output is a folder", "data.csv", APPLE, _output_folder, 1,
     ["ファイルへのアクセスが拒否されました。ファイルではなくフォルダです。"], []),
]


class Refusals(unittest.TestCase):
    def check(self, name, source_name, content, make_args, status, wanted, unwanted, existing):
        f = Folder(source_name, content)
        try:
            args = make_args(f)
            if existing and not os.path.isdir(f.output) and os.path.isdir(os.path.dirname(f.output)):
                with open(f.output, "wb") as out:
                    out.write(SENTINEL)
            before = f.listing()
            r = run_cli(args)
            err = r.stderr.decode("utf-8")
            self.assertEqual(r.returncode, status, err)
            self.assertEqual(r.stdout, b"")
            self.assertTrue(err.startswith("rowquill-cli: ") and err.endswith("\n"), err)
            self.assertEqual(err.count("\n"), 1, "one line: " + err)
            for text in wanted:
                self.assertIn(text, err)
            for text in unwanted:
                self.assertNotIn(text, err)
            self.assertEqual(f.listing(), before, "nothing written, no temporary file left")
            if existing and os.path.isfile(f.output):
                with open(f.output, "rb") as out:
                    self.assertEqual(out.read(), SENTINEL)
        finally:
            f.remove()

    def test_refusals_write_nothing(self):
        for case in REFUSALS:
            for existing in (False, True):
                with self.subTest(case[0], existing_output=existing):
                    self.check(*case, existing=existing)

    def test_read_only_output_kept(self):
        f = Folder()
        try:
            with open(f.output, "wb") as out:
                out.write(SENTINEL)
            os.chmod(f.output, 0o444)
            r = run_cli(f.args())
            self.assertEqual(r.returncode, 1)
            self.assertIn("out.twp", r.stderr.decode())
            self.assertIn("ファイルへのアクセスが拒否されました", r.stderr.decode())
            with open(f.output, "rb") as out:
                self.assertEqual(out.read(), SENTINEL)
            self.assertEqual(f.listing(), ["data.csv", "out.twp"])
        finally:
            f.remove()


IN_USE = "別のプログラムがこのファイルを使っています。そのプログラムがファイルを閉じてから、もう一度試してください。"


class FileFailureCauses(unittest.TestCase):
    """A file that cannot be read or written: one line, the window's text,
    then the cause the window shows below it."""

    def failure_line(self, f, args=None):
        r = run_cli(args or f.args())
        self.assertEqual(r.returncode, 1, r.stderr)
        return r.stderr.decode("utf-8")

    def test_each_cause_follows_the_text_on_the_same_line(self):
        def missing_source(f):
            os.remove(f.source)
            return (f.source, "ファイルが見つかりません。このファイルはありません。名前と場所を確かめてください。")

        def source_in_missing_folder(f):
            f.source = f.file("gone/data.csv")
            return (f.source, "不正なファイル名です。フォルダ " + f.file("gone") + " がありません。")

        def output_in_read_only_folder(f):
            os.mkdir(f.file("ro"))
            os.chmod(f.file("ro"), 0o555)
            f.output = f.file("ro/out.twp")
            return (f.output, "ファイルへのアクセスが拒否されました。フォルダ " + f.file("ro") +
                    " が書き込みを拒んでいます（読み取り専用か、書き込む権限がありません）。"
                    "書き込めるフォルダを選ぶか、フォルダの権限を変えてから、もう一度試してください。")

        cases = [("missing source", missing_source),
                 ("source in a missing folder", source_in_missing_folder),
                 ("output in a read-only folder", output_in_read_only_folder)]
        for name, make in cases:
            with self.subTest(name):
                f = Folder()
                try:
                    file, text = make(f)
                    self.assertEqual(self.failure_line(f), f"rowquill-cli: {file}: {text}\n")
                finally:
                    f.remove()

    def test_a_file_another_process_holds(self):
        # This test's process holds a POSIX record lock: a writer's on the
        # source (its read fails), a reader's on an existing project file
        # (its replacement fails).
        for name, exclusive in (("source held by a writer", True), ("output held by a reader", False)):
            with self.subTest(name):
                f = Folder()
                try:
                    if not exclusive:
                        with open(f.output, "wb") as out:
                            out.write(SENTINEL)
                    held_name = f.source if exclusive else f.output
                    with open(held_name, "r+b" if exclusive else "rb") as held:
                        fcntl.lockf(held, (fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH) | fcntl.LOCK_NB)
                        line = self.failure_line(f)
                    self.assertEqual(line, f"rowquill-cli: {held_name}: I/O エラー (32)。{IN_USE}\n")
                finally:
                    f.remove()


class Conversions(unittest.TestCase):
    def convert(self, f, args):
        r = run_cli(args)
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        self.assertEqual(r.stderr, b"", "no progress without a terminal")
        self.assertEqual(r.stdout, b"", "no success message")
        with open(f.output, "rb") as out:
            return out.read()

    def test_golden_table(self):
        cases = lib.golden_cases()
        self.assertTrue(cases, "the golden table has cases")
        for case in cases:
            with self.subTest(case["case"]):
                f = Folder(content=None)
                try:
                    args, expected = lib.golden_cli_run(case, f.output)
                    if expected is not None:
                        self.assertEqual(self.convert(f, args), expected)
                    else:
                        # A source without data rows is refused, as the window refuses it.
                        r = run_cli(args)
                        self.assertEqual(r.returncode, 2)
                        self.assertIn("データ行がありません", r.stderr.decode())
                        self.assertFalse(os.path.exists(f.output))
                finally:
                    f.remove()

    def test_source_cases(self):
        """tests/golden/source_cases.tsv: encodings and line ends, with the
        encoding passed as --encoding (left out for auto, the default)."""
        cases = lib.source_cases()
        self.assertGreaterEqual(len(cases), 7)
        for case in cases:
            with self.subTest(case["case"]):
                f = Folder(content=None)
                try:
                    args = [os.path.join(lib.TEST_DATA, case["source"]), "-o", f.output, "--title", "表の手引き",
                            "--copyright", "(c) 2024 Rowquill", "--line-break", "／"]
                    if case["encoding"] != "auto":
                        args += ["--encoding", case["encoding"]]
                    if case["expected"].startswith("!"):
                        r = run_cli(args)
                        self.assertEqual(r.returncode, 2)
                        self.assertEqual(r.stderr.decode(), "rowquill-cli: %s: %s\n"
                                         % (args[0], case["expected"][1:]))
                        self.assertEqual(f.listing(), [])
                        continue
                    with open(os.path.join(lib.GOLDEN, case["expected"]), "rb") as g:
                        self.assertEqual(self.convert(f, args), g.read())
                finally:
                    f.remove()

    def test_japanese_texts_written_as_cp932(self):
        f = Folder()
        try:
            got = self.convert(f, f.args(title="商品ヘルプ", copyright="（株）見本　２０２４",
                                         extra=["--line-break", "／"]))
            lines = project_lines(got)
            self.assertEqual(lines[4], "商品ヘルプ".encode("cp932"))
            self.assertEqual(lines[5], "（株）見本　２０２４".encode("cp932"))
            page = lines[18:]
            self.assertEqual(page[13:15], [b"A red", b"fruit"])
        finally:
            f.remove()

    def test_r7_rule(self):
        # (source name, --line-break value or None, explanation lines written)
        table = [
            ("data.r7", "", [b"A red\x81\x5efruit"]),
            ("data.R7", "  ", [b"A red\x81\x5efruit"]),
            ("data.r7", "／", [b"A red", b"fruit"]),
            ("data.r7x", None, [b"A red\x81\x5efruit"]),
            ("r7", None, [b"A red\x81\x5efruit"]),
            ("data.r7.csv", None, [b"A red\x81\x5efruit"]),
        ]
        for name, line_break, explanation in table:
            with self.subTest(name, line_break=line_break):
                f = Folder(name)
                try:
                    extra = [] if line_break is None else ["--line-break", line_break]
                    page = project_lines(self.convert(f, f.args(extra=extra)))[18:]
                    self.assertEqual(page[13:13 + len(explanation)], explanation)
                    self.assertEqual(page[13 + len(explanation)], b"")
                finally:
                    f.remove()

    def test_option_spellings_give_the_same_bytes(self):
        f = Folder("-data.csv")
        try:
            spaced = self.convert(f, ["--title", "T", "--copyright", "C", "--keyword-column", "4",
                                      "--line-break", "／", "-o", f.output, "--", f.source])
            os.remove(f.output)
            joined = self.convert(f, ["--title=T", "--copyright=C", "--keyword-column=4",
                                      "--line-break=／", "-o", f.output, "--quiet", "--", f.source])
            self.assertEqual(spaced, joined)
            page = project_lines(joined)[18:]
            self.assertEqual(page[3], b"120", "keywords from the fourth header field")
        finally:
            f.remove()

    def test_column_choices_and_capped_defaults(self):
        # (source, extra options, title line, keyword line)
        table = [
            (b"A,B\r\nx,y\r\n", [], b"x", b"y"),                      # keywords capped to field 2
            (b"A\r\nonly\r\n", [], b"only", b"only"),                 # all three on field 1
            (APPLE, ["--title-column", "4", "--keyword-column", "1"], b"120", b"Apple"),
        ]
        for content, extra, title, keywords in table:
            with self.subTest(content=content, extra=extra):
                f = Folder(content=content)
                try:
                    page = project_lines(self.convert(f, f.args(extra=extra)))[18:]
                    self.assertEqual((page[2], page[3]), (title, keywords))
                finally:
                    f.remove()

    def test_existing_output_replaced(self):
        f = Folder()
        try:
            with open(f.output, "wb") as out:
                out.write(SENTINEL * 1000)
            got = self.convert(f, f.args())
            self.assertTrue(got.startswith(b"Tomewright Project Ver1.45\r\n"))
            self.assertTrue(got.endswith(b"//End//\r\n"))
            self.assertEqual(f.listing(), ["data.csv", "out.twp"])
        finally:
            f.remove()


class HelpAndVersion(unittest.TestCase):
    def test_version(self):
        r = run_cli(["--version"])
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"rowquill-cli 1.00\n", b""))

    def test_help(self):
        for args in (["--help"], ["data.csv", "--title", "x", "--help"]):
            with self.subTest(args=args):
                r = run_cli(args)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                text = r.stdout.decode("utf-8")
                for word in ("使い方", "SOURCE", "-o PROJECT", "--title", "--copyright", "--title-column",
                             "--explanation-column", "--keyword-column", "--line-break", "--quiet",
                             "--version", "終了コード", "例:"):
                    self.assertIn(word, text)


class Interruption(unittest.TestCase):
    def test_ctrl_c_leaves_the_earlier_file(self):
        # Ctrl-C at different moments of a run: before or while writing the
        # earlier file stays and no temporary file is left; a run that
        # finished first has written the whole file.
        rows = b"".join(b"title %d,text %d\x81\x5emore,key,x,y\r\n" % (i, i) for i in range(60000))
        f = Folder(content=b"A,B,C,D,E\r\n" + rows)
        try:
            for delay in (0.02, 0.05, 0.1, 0.2, 0.4):
                with self.subTest(delay=delay):
                    with open(f.output, "wb") as out:
                        out.write(SENTINEL)
                    p = subprocess.Popen([CLI, *f.args(extra=["--line-break", "／"])],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    time.sleep(delay)
                    p.send_signal(signal.SIGINT)
                    _, err = p.communicate(timeout=60)
                    self.assertIn(p.returncode, (0, 128 + signal.SIGINT, -signal.SIGINT))
                    with open(f.output, "rb") as out:
                        got = out.read()
                    if p.returncode == 0:
                        self.assertTrue(got.startswith(b"Tomewright Project Ver1.45\r\n") and got.endswith(b"//End//\r\n"))
                    else:
                        self.assertEqual(got, SENTINEL)
                    if p.returncode == 128 + signal.SIGINT:
                        self.assertIn("中断しました", err.decode())
                    self.assertEqual(f.listing(), ["data.csv", "out.twp"])
        finally:
            f.remove()


def run_on_terminal(args):
    """Runs the tool with stderr on a pseudo terminal; returns (status, stderr bytes)."""
    master, slave = pty.openpty()
    try:
        p = subprocess.Popen([CLI, *args], stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        chunks = []
        while True:
            ready, _, _ = select.select([master], [], [], 60)
            if not ready:
                p.kill()
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other end closed
                break
            if not chunk:
                break
            chunks.append(chunk)
        return p.wait(timeout=60), b"".join(chunks)
    finally:
        os.close(master)


class Progress(unittest.TestCase):
    def test_progress_only_on_a_terminal_without_quiet(self):
        rows = b"".join(b"t%d,e,k\r\n" % i for i in range(3000))
        f = Folder(content=b"A,B,C\r\n" + rows)
        try:
            status, shown = run_on_terminal(f.args())
            self.assertEqual(status, 0)
            self.assertIn("3000/3000 ページ".encode(), shown)
            status, shown = run_on_terminal(f.args(extra=["--quiet"]))
            self.assertEqual((status, shown), (0, b""))
        finally:
            f.remove()


if __name__ == "__main__":
    if not os.path.exists(CLI):
        sys.exit(f"rowquill-cli not found in {lib.PROGRAM_DIR!r}")
    unittest.main(verbosity=2)
