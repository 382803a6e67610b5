"""The Windows zip: exactly the files a user needs, and programs that load
nothing but Windows' own DLLs (the MinGW runtime and Qt are linked in), so
the unpacked folder starts on a Windows machine that has nothing else."""
import os
import re
import subprocess
import unittest
import zipfile

ZIP = os.environ.get("ROWQUILL_ZIP", "")
OBJDUMP = os.environ.get("ROWQUILL_OBJDUMP", "x86_64-w64-mingw32-objdump")

# DLLs every Windows 10 has (the API sets are Windows' own forwarders).
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d3d11.dll", "d3d9.dll", "dwmapi.dll", "dwrite.dll",
    "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "mpr.dll", "netapi32.dll",
    "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll", "wtsapi32.dll",
    "authz.dll", "shcore.dll", "bcrypt.dll", "ntdll.dll",
}


@unittest.skipUnless(ZIP, "set ROWQUILL_ZIP (ctest does)")
class WindowsZip(unittest.TestCase):
    def test_contents(self):
        with zipfile.ZipFile(ZIP) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
        folder = os.path.splitext(os.path.basename(ZIP))[0]
        self.assertRegex(folder, r"^Rowquill-\d+\.\d+\.\d+-windows-x64$")
        self.assertEqual(names, sorted(f"{folder}/{n}" for n in (
            "rowquill.exe", "rowquill-cli.exe", "Rowquill.hlp", "qt.conf", "translations/qtbase_ja.qm",
            "LICENSE.txt", "Qt-LGPL-3.0.txt")))

    def test_programs_need_only_windows_dlls(self):
        with zipfile.ZipFile(ZIP) as z:
            programs = [n for n in z.namelist() if n.endswith(".exe")]
            for name in programs:
                with self.subTest(program=name):
                    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "rowquill-zip-" + os.path.basename(name))
                    try:
                        with open(path, "wb") as f:
                            f.write(z.read(name))
                        dump = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True,
                                              check=True).stdout
                    finally:
                        if os.path.exists(path):
                            os.remove(path)
                    dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
                    self.assertTrue(dlls)
                    foreign = {d for d in dlls if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")}
                    self.assertEqual(foreign, set(), f"{name} needs DLLs Windows does not have")
                    # A program for the window subsystem: no console opens with it.
                    if name.endswith("/rowquill.exe"):
                        self.assertRegex(dump, r"Subsystem\s+0*2\b")


if __name__ == "__main__":
    unittest.main()
