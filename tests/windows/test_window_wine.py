"""rowquill.exe, the Windows build of the window, as a user gets it: the zip
unpacked into a folder of its own (a Japanese name with a blank), run under
Wine on a display and a Wine prefix of the test's own (Windows 10, Japanese
locale, so the ANSI code page is 932 as on a Japanese Windows).

- the window comes up centred with its title and controls, Japanese text
  drawn with a Japanese face;
- a second start shows the refusal box and ends with exit code 0;
- a keyboard-driven run reads golden sources through the open dialog,
  chooses the columns, types the texts, writes the project files through the
  save dialog, and the bytes equal the golden files;
- the settings file Inkmere beside rowquill.exe holds both names after the
  window is closed, and after the end of the Windows session (the session
  manager's path, sent by wineboot --end-session);
- a file dropped on the window (XDND from an X client, which Wine hands to
  the program as an OLE drop) is read.

Screenshots go to ROWQUILL_SCREENSHOT_DIR when it names a folder (docs/ when
the pictures are to be refreshed).
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import rowquill_testlib as lib
import shell_window as sw
import x11keys
import xdnd

ZIP = os.environ.get("ROWQUILL_ZIP", "")
PREFIX = os.environ.get("ROWQUILL_WINE_PREFIX", "")
LOCALES = os.environ.get("ROWQUILL_LOCALE_DIR", "")
FONT_LISTER = os.environ.get("ROWQUILL_WIN_FONTS", "")
SHOTS = os.environ.get("ROWQUILL_SCREENSHOT_DIR", "")
WAIT_MUTEX = os.environ.get("ROWQUILL_WAIT_MUTEX", "")
# Limits for waits on a condition that comes or never comes (a window, the
# mutex): hang guards, generous enough for Wine on a loaded machine.
HANG_GUARD = 300

MAIN_TITLE = r"^Rowquill Ver\.1\.00$"
REFUSAL = "^Rowquill二重起動$"
OPEN_TITLE = "^ヘルプ原料ファイル$"
# The save dialog keeps the system's own title: "名前を付けて保存" on a Japanese
# Windows; Wine's dialog of that kind has none.
SAVE_TITLE = "^(名前を付けて保存)?$"
# The golden cases run from the keyboard: Japanese texts and a Shift-JIS
# source, then one whose keywords come from the title's column.
KEYBOARD_CASES = ("sjis_nul", "shared_choices")
# ASCII: under Wine with a Japanese locale compiled into LOCPATH, Wine
# spells a new file's Unix name in code page 932, so a Japanese name would
# not be found under its UTF-8 spelling (the program folder's Japanese name
# is only read, never made by the program).
OUTPUT_NAME = "out put {}.twp"
# The window's faces, in its order of preference (ui::windowFont).
JAPANESE_FACES = ["ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPA Pゴシック", "IPAGothic"]


def windows_name(path):
    """A Linux path as the program sees it under Wine: drive Z: is /."""
    return "Z:" + path.replace("/", "\\")


def same_windows_name(a, b):
    return a.replace("/", "\\").lower() == b.replace("/", "\\").lower()


class Wine:
    """One Wine prefix and its server, on the test's own display."""

    def __init__(self):
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update({
            "WINEPREFIX": PREFIX,
            "WINEDEBUG": "-all",
            # No offers to install Mono or Gecko, which nothing here uses,
            # and no menu entries or file types of the prefix's programs on
            # the host's desktop.
            "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=",
        })
        japanese = self.japanese_locale()
        if japanese:
            self.env.update({"LOCPATH": LOCALES, "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"})
        else:
            print("no ja_JP.UTF-8 locale: Wine runs with the C locale's code page", file=sys.stderr)
            self.env["LC_ALL"] = "C.UTF-8"
        fresh = not os.path.exists(os.path.join(PREFIX, "system.reg"))
        if fresh:
            os.makedirs(PREFIX, exist_ok=True)
            self.run(["wineboot", "-i"], timeout=600)
            # Wine's default is Windows 7; Qt 6 wants 10.
            self.run(["wine", "reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", "win10", "/f"])
        # One server for the whole class, started on this display: Wine's
        # desktop process takes the display of the server's first program.
        subprocess.run(["wineserver", "-p"], env=self.env, check=False, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def japanese_locale():
        """A ja_JP.UTF-8 locale compiled into the build folder (LOCPATH), so
        the system's locale list need not change."""
        if not LOCALES:
            return False
        target = os.path.join(LOCALES, "ja_JP.UTF-8")
        if not os.path.isdir(target):
            os.makedirs(LOCALES, exist_ok=True)
            subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", target],
                           capture_output=True, check=False)
        return os.path.isfile(os.path.join(target, "LC_CTYPE"))

    def run(self, argv, timeout=120, **kw):
        """Runs a Wine program to its end. Its output goes to files, not pipes:
        a program started through wine may start the prefix's services
        (wineserver, services.exe, explorer.exe), which inherit its standard
        handles and outlive it, so a pipe would not reach its end until they
        do, and waiting for that end hangs."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(argv, env=self.env, timeout=timeout, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=err, **kw)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(argv, r.returncode, out.read(), err.read())

    def start(self, folder, env=None):
        log = open(os.path.join(os.path.dirname(folder), "output.log"), "ab")
        try:
            return subprocess.Popen(["wine", os.path.join(folder, "rowquill.exe")], cwd=folder,
                                    env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
        finally:
            log.close()

    def wait_mutex_free(self):
        """Returns once no process holds the program's single-instance mutex
        (the hang guard fails the test)."""
        if not WAIT_MUTEX:
            return
        r = self.run(["wine", WAIT_MUTEX, "rowquill", str(HANG_GUARD * 1000)], timeout=HANG_GUARD + 120)
        assert r.returncode == 0, f"a copy of rowquill.exe still holds its mutex after {HANG_GUARD}s"

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=60)


def unpack(dest):
    """The zip unpacked under dest; returns the program folder."""
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(dest)
        top = {n.split("/")[0] for n in z.namelist()}
    assert len(top) == 1, f"the zip holds more than one folder: {top}"
    return os.path.join(dest, top.pop())


def key(*names, delay=0.15):
    lib.xdotool("key", "--clearmodifiers", *names)
    time.sleep(delay)


def focus(wid):
    lib.xdotool("windowactivate", "--sync", wid, check=False)
    lib.xdotool("windowfocus", "--sync", wid, check=False)
    time.sleep(0.3)


def box_text(select=("End", "shift+Home")):
    """The focused box's whole text, read back through the clipboard, the
    text selected with the keys `select` (the system's edit control has no
    Ctrl+A; End and Shift+Home select a one-line box's text). The clipboard
    is set to a mark first: copying from an empty box leaves the clipboard
    as it was."""
    mark = "\u2060(nothing copied)"
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=mark.encode(), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for keys in select:
        key(keys)
    key("ctrl+c", delay=0.3)
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, check=False)
    if r.returncode != 0:
        return None
    text = r.stdout.decode("utf-8", "replace")
    return "" if text == mark else text


def type_text(text, attempts=4, window=None):
    """Types text into the focused box and reads it back, typing again when
    a key press was lost (xdotool maps characters outside the keyboard map
    to a spare key code, and Wine rereads the map on each change). The
    first attempt types each piece in one go; the next ones, after a lost
    key, a character at a time with pauses, as a busy machine needs."""
    pieces = x11keys.pieces(text)
    got = None
    for attempt in range(attempts):
        # On a busy machine a dialog may take the focus late.
        if window is not None:
            focus(window)
        for keys in ("End", "shift+Home", "BackSpace"):
            key(keys)
        for piece in pieces:
            # The piece's characters on keys of their own, and time for
            # Wine to reread the keyboard map.
            if x11keys.map_characters(piece):
                time.sleep(1.0)
            if attempt == 0:
                lib.xdotool("type", "--delay", "30", piece)
                continue
            for ch in piece:
                lib.xdotool("type", "--delay", "80", ch)
                time.sleep(0.08)
        got = box_text()
        if got == text:
            return
        print(f"typed {text!r}, the box holds {got!r}; typing again", file=sys.stderr)
    raise AssertionError(f"could not type {text!r} into the box (it holds {got!r})")


def fill_in_by_keyboard(case):
    """With a source read and the focus on the read button: chooses the
    case's columns and types its texts."""
    # The Tab chain from the read button: title group, explanation
    # group, twp作成, keyword group, title, copyright, 中止, line break.
    lib.xdotool("mousemove", "0", "0")
    key("Tab")  # TitleGroup
    for column, stops in ((case["title_col"], 1), (case["exp_col"], 2), (case["key_col"], 1)):
        key("Home")
        for _ in range(int(column) - 1):
            key("Down")
        for _ in range(stops):
            key("Tab")
    type_text(case["title"])
    key("Tab")
    type_text(case["copyright"])
    key("Tab")
    key("Tab")
    type_text(case["line_break"])


def generate_by_keyboard():
    """twp作成 from the menu: F10, ファイル, its third item (after 文字コード);
    the save dialog opens."""
    key("F10")
    for _ in range(3):
        key("Down")
    key("Return")


def dialog_of(pid, title, timeout=None):
    try:
        wid = lib.wait_for_window(title, pid=pid, timeout=HANG_GUARD if timeout is None else timeout)[0]
    except AssertionError as e:
        shown = lib.xdotool("search", "--onlyvisible", "--all", "--pid", str(pid), "--name", ".",
                            check=False).stdout.split()
        raise AssertionError(f"{e}; the program's windows: {[lib.window_name(w) for w in shown]}") from None
    focus(wid)
    return wid


def answer_file_dialog(pid, title, path, shot=None):
    """Types a full name into a file dialog's name box and confirms it."""
    wid = dialog_of(pid, title)
    time.sleep(0.5)
    if shot:
        lib.screenshot(shot, wid)
        if SHOTS:
            shutil.copy(shot, SHOTS)
    type_text(path, window=wid)
    if shot:
        typed = shot.replace(".png", "-typed.png")
        lib.screenshot(typed, wid)
        if SHOTS:
            shutil.copy(typed, SHOTS)
    key("Return")
    time.sleep(0.5)
    if shot:
        after = shot.replace(".png", "-after.png")
        lib.screenshot(after, "root")
        if SHOTS:
            shutil.copy(after, SHOTS)
    lib.wait_gone(title, pid=pid, timeout=HANG_GUARD)


def pixels(png):
    ppm = subprocess.run(["convert", png, "ppm:-"], check=True, capture_output=True).stdout
    parts = ppm.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4]


def share(png, box, test):
    width, _, data = pixels(png)
    x0, y0, x1, y1 = box
    hits = sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if test(data[3 * (y * width + x):3 * (y * width + x) + 3]))
    return hits / ((x1 - x0) * (y1 - y0))


def white(px):
    return min(px) >= 245


def ink(px):
    return max(px) < 110


def read_settings(folder):
    with open(os.path.join(folder, "Inkmere"), "rb") as f:
        data = f.read()
    lines = data.decode("cp932").split("\r\n")
    values = dict(line.split("=", 1) for line in lines if "=" in line)
    return data, values


@unittest.skipUnless(ZIP and PREFIX, "set ROWQUILL_ZIP and ROWQUILL_WINE_PREFIX (ctest does)")
class WineWindowCase(unittest.TestCase):
    """The display, the Wine prefix and server, a fresh copy of the unpacked
    zip for each test, and the runs every Wine window test drives."""

    SCREEN = "1280x1024x24"

    @classmethod
    def setUpClass(cls):
        cls.xvfb = lib.start_xvfb(cls.SCREEN)
        cls.wine = Wine()
        cls.root = lib.scratch_dir(prefix="rowquill-wine-")

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()
        cls.xvfb.terminate()
        cls.xvfb.wait()
        lib.remove_tree(cls.root)

    def setUp(self):
        self.procs = []
        # A fresh copy of the unpacked zip for every test, in a folder whose
        # name has Japanese characters and a blank.
        self.folder = unpack(lib.scratch_dir(self, prefix="rowquill-wine-") + "/利用者 フォルダー")
        self.unpacked = os.listdir(self.folder)
        self.work = lib.scratch_dir(self, prefix="rowquill-wine-work-")

    def tearDown(self):
        self.end_leftovers()
        # What the copies wrote (Wine's and Qt's messages), for a failure's
        # report.
        folder = getattr(self, "folder", None)
        log = folder and os.path.join(os.path.dirname(folder), "output.log")
        if log and os.path.exists(log) and os.path.getsize(log):
            with open(log, "rb") as f:
                print(f"--- output of rowquill.exe ---\n{f.read()[-4000:].decode('utf-8', 'replace')}",
                      file=sys.stderr)

    def end_leftovers(self):
        """Ends the copies a failed step left running, so that the next
        case's start is not refused as a second copy."""
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def start(self, folder=None, env=None):
        """Starts rowquill.exe. Unless a copy of this test is still running
        (a test of the second start), first waits until no copy holds the
        single-instance mutex: under Wine the mutex goes some time after the
        previous copy's Unix process has ended, and a copy started meanwhile
        would be refused."""
        if not any(p.poll() is None for p in self.procs):
            self.wine.wait_mutex_free()
        p = self.wine.start(folder or self.folder, env)
        self.procs.append(p)
        return p

    def main_window(self, proc):
        """The main window of `proc`, once it shows. Fails at once when the
        copy ends or is refused as a second copy; the limit is a hang guard
        for a start that neither shows a window nor ends."""
        end = time.time() + HANG_GUARD
        while True:
            ids = lib.xdotool("search", "--onlyvisible", "--all", "--pid", str(proc.pid), "--name", MAIN_TITLE,
                              check=False).stdout.split()
            if ids:
                time.sleep(1.0)  # first paint
                return ids[0]
            self.assertIsNone(proc.poll(), "rowquill.exe ended before its main window showed")
            refused = lib.xdotool("search", "--onlyvisible", "--all", "--pid", str(proc.pid), "--name", REFUSAL,
                                  check=False).stdout.split()
            self.assertEqual(refused, [], "refused as a second copy: another copy still holds the mutex")
            self.assertLess(time.time(), end, f"no main window within {HANG_GUARD}s (hang guard)")
            time.sleep(0.2)

    def shot(self, name, wid):
        path = os.path.join(self.work, name)
        lib.screenshot(path, wid)
        if SHOTS:
            shutil.copy(path, os.path.join(SHOTS, name))
        return path

    def read_by_keyboard(self, pid, main, source, shot=None):
        """The read command from the keyboard: F10 opens ファイル, its first
        item reads; the open dialog gets the source's full name."""
        focus(main)
        key("F10")
        key("Down")
        key("Return")
        answer_file_dialog(pid, OPEN_TITLE, windows_name(source), shot)
        time.sleep(1.0)

    def offered_name(self, pid, main):
        """The file name the open dialog offers at its opening (its name box,
        read back through the clipboard); the dialog is then cancelled."""
        focus(main)
        key("F10")
        key("Down")
        key("Return")
        dialog_of(pid, OPEN_TITLE)
        time.sleep(0.5)
        name = box_text()
        key("Escape")
        lib.wait_gone(OPEN_TITLE, pid=pid, timeout=HANG_GUARD)
        return name

    def golden_run(self, pid, main, case, out, shots=False, source=None):
        """Reads the case's source (or `source`, a copy of it), chooses its
        columns, types its texts and writes the project file, all from the
        keyboard."""
        self.read_by_keyboard(pid, main, source or os.path.join(lib.TEST_DATA, case["source"]),
                              os.path.join(self.work, "windows-open-dialog.png") if shots else None)
        focus(main)
        if shots and SHOTS:
            shutil.copy(os.path.join(self.work, "windows-open-dialog.png"), SHOTS)
        fill_in_by_keyboard(case)
        if shots:
            self.shot("windows-typed.png", main)
        generate_by_keyboard()
        answer_file_dialog(pid, SAVE_TITLE, windows_name(out),
                           os.path.join(self.work, "windows-save-dialog.png") if shots else None)
        if shots and SHOTS:
            shutil.copy(os.path.join(self.work, "windows-save-dialog.png"), SHOTS)
        end = time.time() + HANG_GUARD
        while not os.path.exists(out) and time.time() < end:
            time.sleep(0.2)
        time.sleep(1.0)
        if not os.path.exists(out):
            lib.screenshot(os.path.join(SHOTS or self.work, "windows-not-written.png"), "root")
            print("not written; the folder holds", os.listdir(os.path.dirname(out)), file=sys.stderr)


class WindowUnderWine(WineWindowCase):
    def test_window_shows_title_controls_and_japanese_text(self):
        # The faces the window asks for, as Windows programs see them.
        faces = self.wine.run(["wine", FONT_LISTER]).stdout.decode("utf-8", "replace").splitlines()
        self.assertTrue(set(JAPANESE_FACES) & set(faces), f"no Japanese face of the window's list: {faces}")

        p = self.start()
        wid = self.main_window(p)
        self.assertEqual(lib.window_name(wid), "Rowquill Ver.1.00")
        x, y, width, height = sw.geometry(wid)
        screen = lib.xdotool("getdisplaygeometry").stdout.split()
        self.assertEqual(width, 455)
        self.assertGreater(height, sw.CLIENT_HEIGHT)
        # Centred as a Windows window: its frame (title bar and borders,
        # which Wine adds around the X window when no window manager does)
        # is centred, so the client part sits lower by the title bar.
        self.assertLessEqual(abs(x - (int(screen[0]) - width) // 2), 4)
        self.assertTrue(0 <= y - (int(screen[1]) - height) // 2 <= 40, (y, height))

        png = self.shot("windows-main.png", wid)
        menu = height - sw.CLIENT_HEIGHT
        # The three edit boxes are white; the buttons and the group boxes'
        # Japanese captions carry text.
        for name, (bx, by, bw, bh) in {"Titleedit": (99, 356, 222, 20), "LicenceEdit": (99, 380, 346, 20),
                                       "CharForceCRLF": (408, 356, 33, 20)}.items():
            self.assertGreater(share(png, (bx + 3, menu + by + 3, bx + bw - 3, menu + by + bh - 3), white), 0.9,
                               name)
        for name, (bx, by, bw, bh) in {"OriginalCSVReadBtn": (8, 8, 145, 25), "twpGenerateBtn": (168, 8, 121, 25),
                                       "TitleGroup caption": (16, 160, 140, 14),
                                       "Label1": (16, 358, 63, 12)}.items():
            self.assertGreater(share(png, (bx + 2, menu + by + 2, bx + bw - 2, menu + by + bh - 2), ink), 0.04,
                               name)
        sw.close_box(wid)
        self.assertEqual(sw.wait_exit(p, timeout=HANG_GUARD), 0)

    def test_second_start_is_refused_with_exit_code_0(self):
        first = self.start()
        self.main_window(first)
        other = unpack(lib.scratch_dir(self, prefix="rowquill-wine-"))
        second = self.start(other)
        box = lib.wait_for_window(REFUSAL, pid=second.pid, timeout=HANG_GUARD)[0]
        time.sleep(0.5)
        self.shot("windows-refusal.png", box)
        self.assertEqual(sw.visible_windows(second.pid, "Rowquill Ver"), [])
        sw.press_return(box)
        self.assertEqual(sw.wait_exit(second, timeout=HANG_GUARD), 0)
        self.assertIsNone(first.poll())
        self.assertFalse(os.path.exists(os.path.join(other, "Inkmere")))
        sw.close_box(lib.wait_for_window(MAIN_TITLE, pid=first.pid)[0])
        self.assertEqual(sw.wait_exit(first, timeout=HANG_GUARD), 0)

    def test_keyboard_run_writes_the_golden_bytes_and_the_settings_file(self):
        cases = {c["case"]: c for c in lib.golden_cases()}
        # Each case in a run of its own, the focus on the read button as the
        # window starts; the second run starts with the first one's
        # settings file.
        for i, name in enumerate(KEYBOARD_CASES):
            with self.subTest(case=name):
                p = self.start()
                try:
                    main = self.main_window(p)
                    out = os.path.join(self.work, OUTPUT_NAME.format(i))
                    self.golden_run(p.pid, main, cases[name], out, shots=(i == 0))
                    with open(out, "rb") as f, open(os.path.join(lib.GOLDEN, name + ".twp"), "rb") as g:
                        self.assertEqual(f.read(), g.read())
                    self.assertIsNone(p.poll())
                    focus(main)
                    sw.close_box(main)
                    self.assertEqual(sw.wait_exit(p, timeout=HANG_GUARD), 0)
                finally:
                    # A run left open would refuse the next one.
                    if p.poll() is None:
                        p.kill()
                        p.wait()
                _, values = read_settings(self.folder)
                source = os.path.join(lib.TEST_DATA, cases[name]["source"])
                self.assertTrue(same_windows_name(values.get("CurFile", ""), windows_name(source)), values)
                self.assertTrue(same_windows_name(values.get("TwpFile", ""), windows_name(out)), values)

    def test_end_of_session_writes_the_settings_file(self):
        p = self.start()
        main = self.main_window(p)
        source = os.path.join(lib.TEST_DATA, "apple.csv")
        self.read_by_keyboard(p.pid, main, source)
        # The file read at the start goes: only the end of the session can
        # write it again.
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Inkmere")))
        r = self.wine.run(["wineboot", "--end-session"], timeout=HANG_GUARD)
        self.assertEqual(r.returncode, 0, r.stderr)
        # Windows ends the process once it has answered the end of the
        # session (under Wine: a kill), so its exit code says nothing.
        sw.wait_exit(p, timeout=HANG_GUARD)
        _, values = read_settings(self.folder)
        self.assertTrue(same_windows_name(values.get("CurFile", ""), windows_name(source)), values)
        self.assertEqual(values.get("TwpFile"), "")

    def test_a_program_folder_that_refuses_new_files_sends_the_settings_to_appdata(self):
        # Immutable: Windows' access check (Wine has no access control lists)
        # lets the user add files, the file system refuses every new one.
        r = subprocess.run(["chattr", "+i", self.folder], capture_output=True, check=False)
        if r.returncode != 0:
            self.skipTest(f"chattr +i needs root and a file system with inode flags: {r.stderr!r}")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.folder], check=False)
        # The prefix's %APPDATA%: Wine names the user's folder after the
        # Unix user.
        appdata = os.path.join(PREFIX, "drive_c", "users", pwd.getpwuid(os.geteuid()).pw_name, "AppData",
                               "Roaming", "Rowquill")
        settings = os.path.join(appdata, "Inkmere")
        shutil.rmtree(appdata, ignore_errors=True)
        self.addCleanup(shutil.rmtree, appdata, True)
        source = os.path.join(lib.TEST_DATA, "apple.csv")

        p = self.start()
        main = self.main_window(p)
        self.read_by_keyboard(p.pid, main, source)
        focus(main)
        sw.close_box(main)
        # A settings file the program cannot write shows its box while the
        # process ends; the test fails on it at once.
        end = time.time() + HANG_GUARD
        while p.poll() is None and time.time() < end:
            self.assertEqual(sw.visible_windows(p.pid, "^Rowquill$"), [], "an error box at the end of the run")
            time.sleep(0.2)
        self.assertEqual(sw.wait_exit(p, timeout=1), 0)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Inkmere")))
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(self.unpacked), "a file left in the program folder")
        with open(settings, "rb") as f:
            values = dict(line.split("=", 1) for line in f.read().decode("cp932").split("\r\n") if "=" in line)
        self.assertTrue(same_windows_name(values.get("CurFile", ""), windows_name(source)), values)

        # The next start reads it from there.
        p = self.start()
        main = self.main_window(p)
        self.assertEqual(self.offered_name(p.pid, main), "apple.csv")
        focus(main)
        sw.close_box(main)
        self.assertEqual(sw.wait_exit(p, timeout=HANG_GUARD), 0)

    def test_dropped_file_is_read(self):
        p = self.start()
        main = self.main_window(p)
        source = os.path.join(lib.TEST_DATA, "apple.csv")
        xdnd.drop_files(main, [source])
        # The name shows on the label button above the grid, in maroon.
        end = time.time() + 60
        while time.time() < end:
            png = os.path.join(self.work, "dropped.png")
            lib.screenshot(png, main)
            _, _, _, height = sw.geometry(main)
            menu = height - sw.CLIENT_HEIGHT
            maroon = share(png, (8, menu + 32, 153, menu + 49),
                           lambda px: abs(px[0] - 128) < 40 and px[1] < 50 and px[2] < 50)
            if maroon > 0.01:
                break
            time.sleep(0.5)
        self.assertGreater(maroon, 0.01, "the dropped file was not read")
        sw.close_box(main)
        self.assertEqual(sw.wait_exit(p, timeout=HANG_GUARD), 0)
        _, values = read_settings(self.folder)
        self.assertTrue(same_windows_name(values.get("CurFile", ""), windows_name(source)), values)


if __name__ == "__main__":
    unittest.main()
