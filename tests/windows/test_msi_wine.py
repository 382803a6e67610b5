"""The Windows installer as an administrator rolls it out, under Wine in a
fresh prefix of the test's own (Windows 10, Japanese locale):

- `msiexec /i … /qn` installs silently: the zip's files (the notices too)
  in C:\\Program Files\\Rowquill, the Start-menu shortcut, the uninstall
  entry with name, version and publisher, "Open with" for .csv without
  taking the type's default;
- the installed rowquill-cli.exe gives a golden project's bytes;
- the installed rowquill.exe started with a source file in a Japanese folder
  as its argument (what a drop on the program and "Open with" do) reads it,
  a keyboard run then writes the golden bytes, and the settings file is
  written to %APPDATA%\\Rowquill, never beside the program; the Start-menu
  shortcut started with the same file (what a drop on it does) reads it too;
- a later version built from the same source installs over it and leaves
  one product; the earlier one over the later is refused;
- `msiexec /x … /qn` leaves nothing in Program Files, no shortcut and no
  entry, and each user's settings in %APPDATA%\\Rowquill.

Each step is printed as it runs (the commands and what was checked).
"""
import os
import pwd
import re
import shutil
import subprocess
import time
import unittest
import zipfile

import rowquill_testlib as lib
import shell_window as sw
from test_window_wine import (HANG_GUARD, MAIN_TITLE, PREFIX, SAVE_TITLE, ZIP, Wine, WineWindowCase,
                              answer_file_dialog, fill_in_by_keyboard, focus, generate_by_keyboard, key, read_settings,
                              same_windows_name, share, windows_name)

MSI = os.environ.get("ROWQUILL_MSI", "")
WIXL = os.environ.get("ROWQUILL_WIXL", "wixl")
WXS = os.environ.get("ROWQUILL_WXS", "")
STAGE = os.environ.get("ROWQUILL_MSI_STAGE", "")
ICON = os.environ.get("ROWQUILL_ICO", "")

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALLED_EXE = r"C:\Program Files\Rowquill\rowquill.exe"
INSTALLED_CLI = r"C:\Program Files\Rowquill\rowquill-cli.exe"
# msiexec's exit code for an install stopped by an error (a launch
# condition that fails, as a downgrade's does).
FATAL_ERROR = 1603
# The golden case run through the installed programs: a Shift-JIS source
# and Japanese texts.
CASE = "sjis_nul"


def log(*parts):
    print(*parts, flush=True)


def msi_properties(msi):
    text = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, check=True).stdout
    rows = [line.split("\t") for line in text.decode("utf-8", "replace").split("\r\n")[3:] if line]
    return {row[0]: row[1] for row in rows}


def packed_guid(code):
    """A product code as Windows Installer's registry keys spell it: each of
    the first three groups reversed, then each byte's two digits swapped."""
    parts = code.strip("{}").split("-")
    tail = "".join(parts[3:])
    return "".join(p[::-1] for p in parts[:3]) + "".join(tail[i + 1] + tail[i] for i in range(0, len(tail), 2))


def registry_keys(text):
    """`reg query … /s` output as {key: {value name: data}}."""
    keys, current = {}, None
    for line in text.splitlines():
        if line.startswith("HKEY_"):
            current = keys.setdefault(line.strip(), {})
        elif current is not None:
            m = re.match(r"^ {4}(.*?) {4}(REG_\w+) {4}(.*)$", line)
            if m:
                current[m.group(1)] = m.group(3)
    return keys


@unittest.skipUnless(MSI and WXS and STAGE and ICON, "set ROWQUILL_MSI, ROWQUILL_WXS, ROWQUILL_MSI_STAGE and "
                     "ROWQUILL_ICO (ctest does)")
class InstalledUnderWine(WineWindowCase):
    @classmethod
    def setUpClass(cls):
        # A fresh prefix each run: nothing installed before, no settings.
        if os.path.exists(PREFIX):
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=PREFIX), check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            shutil.rmtree(PREFIX)
        cls.xvfb = lib.start_xvfb(cls.SCREEN)
        started = time.time()
        cls.wine = Wine()
        log(f"fresh prefix {PREFIX} ({time.time() - started:.0f} s), "
            f"LC_ALL={cls.wine.env.get('LC_ALL')}")
        cls.root = lib.scratch_dir(prefix="rowquill-msi-")

    def setUp(self):
        self.procs = []
        self.work = lib.scratch_dir(self, prefix="rowquill-msi-work-")
        drive_c = os.path.join(PREFIX, "drive_c")
        self.installed = os.path.join(drive_c, "Program Files", "Rowquill")
        roaming = os.path.join(drive_c, "users", pwd.getpwuid(os.geteuid()).pw_name, "AppData", "Roaming")
        self.appdata = os.path.join(roaming, "Rowquill")
        # The Start menu's Programs folder of all users, where Windows puts
        # a per-machine install's shortcut; Wine 8's msiexec takes the
        # user's own for ProgramMenuFolder, per machine too.
        start_menu = os.path.join("Microsoft", "Windows", "Start Menu", "Programs", "Rowquill.lnk")
        self.shortcuts = [os.path.join(drive_c, "ProgramData", start_menu), os.path.join(roaming, start_menu)]

    # -- running things in the prefix

    def wine_run(self, args, timeout=HANG_GUARD):
        log("$ wine", " ".join(f'"{a}"' if " " in a else a for a in args))
        r = self.wine.run(["wine", *args], timeout=timeout)
        log(f"  exit code {r.returncode}")
        return r

    def msiexec(self, action, msi, name):
        """msiexec /i or /x, silent, with a verbose log in the work folder."""
        return self.wine_run(["msiexec", action, windows_name(msi), "/qn", "/l*v",
                              windows_name(os.path.join(self.work, name + ".log"))]).returncode

    def rowquill_entries(self):
        """The uninstall entries named Rowquill: {product code: values}."""
        r = self.wine.run(["wine", "reg", "query", UNINSTALL, "/s"])
        self.assertEqual(r.returncode, 0, r.stderr)
        keys = registry_keys(r.stdout.decode("cp932", "replace"))
        return {key.rsplit("\\", 1)[1]: values for key, values in keys.items()
                if values.get("DisplayName") == "Rowquill"}

    def registry_value(self, key, name):
        r = self.wine.run(["wine", "reg", "query", key, "/v", name])
        if r.returncode != 0:
            return None
        return registry_keys(r.stdout.decode("cp932", "replace")).get("HKEY_LOCAL_MACHINE" + key[4:], {}).get(name)

    def installed_files(self):
        if not os.path.isdir(self.installed):
            return set()
        return {os.path.relpath(os.path.join(d, f), self.installed).replace(os.sep, "/")
                for d, _, files in os.walk(self.installed) for f in files}

    def build_msi(self, version, folder="."):
        """The installer of another version (or the same one built again),
        from the same source and files."""
        os.makedirs(os.path.join(self.work, folder), exist_ok=True)
        out = os.path.normpath(os.path.join(self.work, folder, f"Rowquill-{version}-windows-x64.msi"))
        rel = lambda p: os.path.relpath(p, self.work)  # noqa: E731 - wixl takes names relative to its folder
        major, minor, build = version.split(".")
        r = subprocess.run([WIXL, "--arch", "x64", "-D", f"Version={version}",
                            "-D", f"NextVersion={major}.{minor}.{int(build) + 1}", "-D", f"StageDir={rel(STAGE)}",
                            "-D", f"IconFile={rel(ICON)}", "-o", out, WXS], cwd=self.work, capture_output=True,
                           check=False)
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        log(f"built {os.path.relpath(out, self.work)} with wixl -D Version={version}")
        return out

    def start_installed(self, argument):
        """The installed rowquill.exe, started from the work folder with one
        argument (once no copy holds the single-instance mutex)."""
        self.wine.wait_mutex_free()
        log(f'$ wine "{INSTALLED_EXE}" "{argument}"')
        with open(os.path.join(self.work, "rowquill.log"), "ab") as out:
            p = subprocess.Popen(["wine", INSTALLED_EXE, argument], cwd=self.work, env=self.wine.env,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.procs.append(p)
        return p

    def wait_until_read(self, main, pid, shot):
        """Waits until the window shows a file read: its name on the label
        above the grid, in maroon. A refusal would show the error box
        instead (windows of `pid`, or of any program on this display)."""
        _, _, _, height = sw.geometry(main)
        menu = height - sw.CLIENT_HEIGHT
        end = time.time() + HANG_GUARD
        while True:
            png = self.shot(shot, main)
            if share(png, (8, menu + 32, 153, menu + 49),
                     lambda px: abs(px[0] - 128) < 40 and px[1] < 50 and px[2] < 50) > 0.01:
                return
            boxes = (sw.visible_windows(pid, "^Rowquill$") if pid is not None
                     else lib.xdotool("search", "--onlyvisible", "--name", "^Rowquill$", check=False).stdout.split())
            self.assertEqual(boxes, [], "an error box instead of the read")
            self.assertLess(time.time(), end, "the file given at start was not read (hang guard)")
            time.sleep(0.5)

    def start_through_shortcut(self, source):
        """A drop on the Start-menu shortcut: the shell starts the
        shortcut's target with the dropped file's name as its argument,
        as `start` does with a shortcut and an argument. The window is
        found on this test's display; `start` has ended by then."""
        shortcut = next(s for s in self.shortcuts if os.path.isfile(s))
        link = "C:\\" + os.path.relpath(shortcut, os.path.join(PREFIX, "drive_c")).replace("/", "\\")
        self.wine.wait_mutex_free()
        r = self.wine_run(["start", link, source])
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        return lib.wait_for_window(MAIN_TITLE, timeout=HANG_GUARD)[0]

    # -- the checks of each step

    def check_installed(self, version, zip_files, notices):
        self.assertEqual(self.installed_files(), zip_files, "Program Files\\Rowquill holds the zip's files")
        with open(os.path.join(self.installed, "THIRD-PARTY-NOTICES.txt"), "rb") as f:
            self.assertEqual(f.read(), notices, "the installed notices are the zip's")
        log(f"  Program Files\\Rowquill: {len(zip_files)} files, as in the zip; THIRD-PARTY-NOTICES.txt "
            f"the zip's ({len(notices)} bytes)")
        shortcuts = [s for s in self.shortcuts if os.path.isfile(s)]
        self.assertEqual(len(shortcuts), 1, "not one Start-menu shortcut")
        with open(shortcuts[0], "rb") as f:
            link = f.read().lower()
        self.assertTrue(b"rowquill.exe" in link or "rowquill.exe".encode("utf-16-le") in link,
                        "the shortcut does not point at rowquill.exe")
        log(f"  shortcut {os.path.relpath(shortcuts[0], PREFIX)} -> rowquill.exe")
        entries = self.rowquill_entries()
        self.assertEqual(len(entries), 1, entries)
        code, values = next(iter(entries.items()))
        self.assertEqual(values.get("DisplayVersion"), version)
        self.assertEqual(values.get("Publisher"), "Rowquill")
        # "Apps & features" shows an installed package's icon from its
        # product registration, a copy of the MSI's icon.
        icon = self.registry_value("HKLM\\Software\\Classes\\Installer\\Products\\" + packed_guid(code),
                                   "ProductIcon")
        self.assertIsNotNone(icon, "no ProductIcon")
        self.assertTrue(os.path.isfile(os.path.join(PREFIX, "drive_c", *icon[3:].split("\\"))), icon)
        log(f"  {UNINSTALL}\\{code}: DisplayName={values.get('DisplayName')} "
            f"DisplayVersion={values.get('DisplayVersion')} Publisher={values.get('Publisher')}; "
            f"ProductIcon={icon}")
        return code

    def check_open_with(self):
        classes = r"HKLM\Software\Classes"
        self.assertIsNotNone(self.registry_value(classes + r"\.csv\OpenWithProgids", "Rowquill.csv"))
        self.assertIsNotNone(self.registry_value(classes + r"\Applications\rowquill.exe\SupportedTypes", ".csv"))
        # The type's own (default) value, the program a double-click starts,
        # is not ours.
        r = self.wine.run(["wine", "reg", "query", classes + r"\.csv", "/ve"])
        self.assertNotIn("rowquill", r.stdout.decode("cp932", "replace").lower())
        log("  Open with: .csv\\OpenWithProgids\\Rowquill.csv, Applications\\rowquill.exe\\SupportedTypes\\.csv; "
            ".csv's default untouched")

    def test_install_start_upgrade_downgrade_uninstall(self):
        with zipfile.ZipFile(ZIP) as z:
            top = os.path.splitext(os.path.basename(ZIP))[0]
            zip_files = {n[len(top) + 1:] for n in z.namelist() if not n.endswith("/")}
            notices = z.read(f"{top}/THIRD-PARTY-NOTICES.txt")
        version = msi_properties(MSI)["ProductVersion"]
        major, minor, patch = (int(n) for n in version.split("."))
        later = f"{major}.{minor}.{patch + 1}"
        later_msi = self.build_msi(later)
        rebuilt_msi = self.build_msi(version, "rebuilt")

        # Installed silently.
        self.assertEqual(self.msiexec("/i", MSI, "install"), 0)
        first_code = self.check_installed(version, zip_files, notices)
        self.assertEqual(first_code, msi_properties(MSI)["ProductCode"])
        self.check_open_with()

        # The installed command-line tool.
        case = next(c for c in lib.golden_cases() if c["case"] == CASE)
        out = os.path.join(self.work, "cli.twp")
        args, expected = lib.golden_cli_run(case, out, windows_name)
        r = self.wine_run([INSTALLED_CLI, *args])
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        with open(out, "rb") as f:
            self.assertEqual(f.read(), expected)
        log(f"  {os.path.basename(out)} equals tests/golden/{CASE}.twp")

        # The installed window started with a source in a Japanese folder,
        # as a drop on the program or its shortcut starts it.
        folder = os.path.join(self.work, "資料 フォルダー" if self.wine.env.get("LC_ALL") == "ja_JP.UTF-8"
                              else "data folder")
        os.makedirs(folder)
        source = os.path.join(folder, "原料.csv")
        shutil.copy(os.path.join(lib.TEST_DATA, case["source"]), source)
        p = self.start_installed(windows_name(source))
        main = self.main_window(p)
        self.wait_until_read(main, p.pid, "windows-installed.png")
        log("  the window shows the file read (its name on the label above the grid)")
        # Then a keyboard run: the columns, the texts, twp作成 and the save
        # dialog's name box; the project file's bytes say it all went in.
        out = os.path.join(self.work, "window.twp")
        focus(main)
        fill_in_by_keyboard(case)
        generate_by_keyboard()
        answer_file_dialog(p.pid, SAVE_TITLE, windows_name(out))
        # Written to a temporary file and renamed: once there, it is whole.
        end = time.time() + HANG_GUARD
        while not os.path.exists(out):
            self.assertLess(time.time(), end, "no project file after the save dialog (hang guard)")
            time.sleep(0.2)
        with open(out, "rb") as f, open(os.path.join(lib.GOLDEN, CASE + ".twp"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        log(f"  a keyboard run wrote {os.path.basename(out)}, equal to tests/golden/{CASE}.twp")
        focus(main)
        sw.close_box(main)
        self.assertEqual(sw.wait_exit(p, timeout=HANG_GUARD), 0)
        # The settings: per user, never beside the installed program.
        _, values = read_settings(self.appdata)
        self.assertTrue(same_windows_name(values.get("CurFile", ""), windows_name(source)), values)
        self.assertTrue(same_windows_name(values.get("TwpFile", ""), windows_name(out)), values)
        self.assertEqual(self.installed_files(), zip_files, "a file left beside the installed program")
        log(f"  closed with exit code 0; {os.path.relpath(self.appdata, PREFIX)}\\Inkmere holds "
            f"CurFile={values['CurFile']}; nothing new in Program Files\\Rowquill")

        # The same file dropped on the Start-menu shortcut.
        main = self.start_through_shortcut(windows_name(source))
        time.sleep(1.0)  # first paint
        self.wait_until_read(main, None, "windows-installed-shortcut.png")
        focus(main)
        sw.close_box(main)
        lib.wait_gone(MAIN_TITLE, timeout=HANG_GUARD)
        self.wine.wait_mutex_free()  # ended: the upgrade below replaces its files
        log("  started through the shortcut with the file, the window shows it read; closed")

        # The same version built again (a product code of its own) replaces
        # it, then a later version: each time one product, the new one.
        self.assertEqual(self.msiexec("/i", rebuilt_msi, "rebuilt"), 0)
        rebuilt_code = self.check_installed(version, zip_files, notices)
        self.assertNotEqual(rebuilt_code, first_code)
        log(f"  one entry left: {rebuilt_code} ({version}, rebuilt); {first_code} gone")
        self.assertEqual(self.msiexec("/i", later_msi, "upgrade"), 0)
        later_code = self.check_installed(later, zip_files, notices)
        self.assertNotEqual(later_code, rebuilt_code)
        log(f"  one entry left: {later_code} ({later}); {rebuilt_code} ({version}) gone")

        # The earlier one over the later is refused by the launch condition
        # (Windows Installer's fatal error 1603, of which the Unix exit
        # status keeps the low byte), and changes nothing.
        self.assertEqual(self.msiexec("/i", MSI, "downgrade"), FATAL_ERROR % 256,
                         "an earlier version over a later one was not refused")
        self.assertEqual(self.check_installed(later, zip_files, notices), later_code)
        log(f"  refused (1603); still {later_code} ({later})")

        # Removed silently: nothing left but the user's settings.
        self.assertEqual(self.msiexec("/x", later_msi, "uninstall"), 0)
        self.assertFalse(os.path.exists(self.installed), f"left behind: {self.installed_files()}")
        self.assertEqual([s for s in self.shortcuts if os.path.exists(s)], [])
        self.assertEqual(self.rowquill_entries(), {})
        self.assertIsNone(self.registry_value(r"HKLM\Software\Classes\.csv\OpenWithProgids", "Rowquill.csv"))
        self.assertTrue(os.path.isfile(os.path.join(self.appdata, "Inkmere")))
        log("  Program Files\\Rowquill, the shortcut, the uninstall entry and Open with gone; "
            "%APPDATA%\\Rowquill\\Inkmere kept")


if __name__ == "__main__":
    unittest.main()
