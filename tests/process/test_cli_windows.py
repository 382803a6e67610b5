"""rowquill-cli.exe, the Windows build of the command-line tool, as a user
runs it (under Wine when it was cross-built on Linux): the golden table and
the source-file cases give the same bytes as on Linux, Japanese arguments
and file names arrive whole, and the exit codes are the same."""
import os
import shutil
import subprocess
import sys
import unittest

import rowquill_testlib as lib

CLI = os.path.join(lib.PROGRAM_DIR, "rowquill-cli.exe")
EMULATOR = [e for e in os.environ.get("ROWQUILL_EMULATOR", "").split(";") if e]
APPLE = b"Name,Text,Keys,Price\r\nApple,A red\x81\x5efruit,fruit,120\r\n"


def windows_name(path):
    """A name of this machine as the program under Wine sees it (drive Z:
    is the root of the Linux file system)."""
    if not EMULATOR:
        return path
    return "Z:" + path.replace("/", "\\")


def run(args, timeout=300):
    return subprocess.run(EMULATOR + [CLI, *args], capture_output=True, timeout=timeout,
                          env=dict(os.environ, WINEDEBUG="-all"))


class CliOnWindows(unittest.TestCase):
    def scratch(self):
        return lib.scratch_dir(self, prefix="rowquill-win-")

    def convert(self, args, output):
        r = run(args)
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        self.assertEqual(r.stderr, b"")
        with open(output, "rb") as f:
            return f.read()

    def test_golden_table(self):
        cases = lib.golden_cases()
        self.assertTrue(cases)
        for case in cases:
            with self.subTest(case["case"]):
                folder = self.scratch()
                output = os.path.join(folder, "out.twp")
                args, expected = lib.golden_cli_run(case, output, windows_name)
                if expected is not None:
                    self.assertEqual(self.convert(args, output), expected)
                else:
                    r = run(args)
                    self.assertEqual(r.returncode, 2)
                    self.assertIn("データ行がありません", r.stderr.decode())
                    self.assertFalse(os.path.exists(output))

    def test_source_cases(self):
        for case in lib.source_cases():
            with self.subTest(case["case"]):
                folder = self.scratch()
                output = os.path.join(folder, "out.twp")
                source = windows_name(os.path.join(lib.TEST_DATA, case["source"]))
                args = [source, "-o", windows_name(output), "--title", "表の手引き",
                        "--copyright", "(c) 2024 Rowquill", "--line-break", "／"]
                if case["encoding"] != "auto":
                    args += ["--encoding", case["encoding"]]
                if case["expected"].startswith("!"):
                    r = run(args)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stderr.decode(), "rowquill-cli: %s: %s\n" % (source, case["expected"][1:]))
                    self.assertEqual(os.listdir(folder), [])
                    continue
                with open(os.path.join(lib.GOLDEN, case["expected"]), "rb") as g:
                    self.assertEqual(self.convert(args, output), g.read())

    def test_japanese_names_and_texts(self):
        """Arguments are taken as UTF-16: a Japanese folder, file names and
        texts arrive whole, and the texts are written as CP932."""
        folder = os.path.join(self.scratch(), "日本語の資料")
        os.mkdir(folder)
        source = os.path.join(folder, "果物ソ表.csv")
        with open(source, "wb") as f:
            f.write(APPLE)
        output = os.path.join(folder, "出力.twp")
        data = self.convert([windows_name(source), "-o", windows_name(output), "--title", "果物の手引き",
                             "--copyright", "著作権 2026", "--line-break", "／"], output)
        self.assertIn("果物の手引き".encode("cp932"), data)
        self.assertIn("著作権 2026".encode("cp932"), data)
        self.assertEqual(sorted(os.listdir(folder)), ["出力.twp", "果物ソ表.csv"])

    def test_refusals_keep_their_exit_codes(self):
        folder = self.scratch()
        source = os.path.join(folder, "data.csv")
        with open(source, "wb") as f:
            f.write(APPLE)
        output = os.path.join(folder, "out.twp")
        missing = windows_name(os.path.join(folder, "missing.csv"))
        cases = [
            ("no title", [windows_name(source), "-o", windows_name(output), "--copyright", "C"], 2,
             "タイトル入力ください"),
            ("missing source", [missing, "-o", windows_name(output), "--title", "T", "--copyright", "C"], 1,
             missing + ": ファイルが見つかりません"),
            ("missing folder", [windows_name(source), "-o", windows_name(os.path.join(folder, "no", "x.twp")),
                                "--title", "T", "--copyright", "C"], 1, "不正なファイル名です"),
            ("unencodable title", [windows_name(source), "-o", windows_name(output), "--title", "a\u00e9b",
                                   "--copyright", "C"], 2, "--title"),
            ("unknown option", ["--no-such-option"], 2, "--no-such-option"),
        ]
        for name, args, status, text in cases:
            with self.subTest(name):
                r = run(args)
                self.assertEqual(r.returncode, status, r.stderr.decode("utf-8", "replace"))
                self.assertIn(text, r.stderr.decode("utf-8", "replace"))
                self.assertEqual(sorted(os.listdir(folder)), ["data.csv"])

    def test_help_and_version(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0)
        self.assertIn("--title", r.stdout.decode())
        self.assertNotIn(b"\r\r\n", r.stdout)
        r = run(["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith(b"rowquill-cli "), r.stdout)


if __name__ == "__main__":
    if not os.path.exists(CLI):
        sys.exit(f"rowquill-cli.exe not found in {lib.PROGRAM_DIR!r}")
    if EMULATOR and not shutil.which(EMULATOR[0]):
        sys.exit(f"the emulator {EMULATOR[0]!r} is missing")
    unittest.main(verbosity=2)
