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


# Every component linked into the programs: how the notices' list names it,
# and words of the licence text its section must hold.
NOTICES = [
    ("Qt", r"Qt 6 \(Qt Core", "GNU LESSER GENERAL PUBLIC LICENSE"),
    ("Qt's GPL-3.0", r"Qt 6 \(Qt Core", "GNU GENERAL PUBLIC LICENSE\n                       Version 3"),
    ("FreeType", r"(?i)freetype 2 \d", "The FreeType Project LICENSE"),
    ("HarfBuzz", r"HarfBuzz", "Permission is hereby granted, without written agreement"),
    ("PCRE2", r"PCRE2 \d", "PCRE2 LICENCE"),
    ("zlib", r"Data Compression Library \(zlib\)", "Jean-loup Gailly"),
    ("libpng", r"LibPNG", "PNG Reference Library License version 2"),
    ("double-conversion", r"Efficient Binary-Decimal", "Redistribution and use in source and binary forms"),
    ("MinGW-w64 runtime and winpthreads", r"MinGW-w64 runtime \(.*winpthreads", "winpthreads"),
    ("GCC runtime: libgcc, libstdc++", r"GCC runtime \(libgcc, libstdc\+\+\)", "GCC RUNTIME LIBRARY EXCEPTION"),
]


@unittest.skipUnless(ZIP, "set ROWQUILL_ZIP (ctest does)")
class WindowsZip(unittest.TestCase):
    def test_contents(self):
        with zipfile.ZipFile(ZIP) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
        folder = os.path.splitext(os.path.basename(ZIP))[0]
        self.assertRegex(folder, r"^Rowquill-\d+\.\d+\.\d+-windows-x64$")
        self.assertEqual(names, sorted(f"{folder}/{n}" for n in (
            "rowquill.exe", "rowquill-cli.exe", "Rowquill.hlp", "qt.conf", "translations/qtbase_ja.qm",
            "LICENSE.txt", "THIRD-PARTY-NOTICES.txt")))

    def test_notices_cover_everything_linked(self):
        with zipfile.ZipFile(ZIP) as z:
            name = next(n for n in z.namelist() if n.endswith("/THIRD-PARTY-NOTICES.txt"))
            text = z.read(name).decode("utf-8")
        self.assertNotIn("\n", text.replace("\r\n", ""), "lines end in CR LF")
        text = text.replace("\r\n", "\n")
        listed = text.split("\n=====", 1)[0]
        # Each section: a title between two rules, then its texts.
        pieces = re.split(r"^={78}\n", text, flags=re.M)
        sections = list(zip(pieces[1::2], pieces[2::2]))
        for component, in_list, licence_text in NOTICES:
            with self.subTest(component=component):
                self.assertRegex(listed, in_list, f"{component} is not in the list of components")
                # Its own section carries its licence's words, not just a name.
                body = "".join(b for title, b in sections if re.match(in_list, title))
                self.assertIn(licence_text, body, f"{component}: licence text missing")
        # Relinking against another Qt: where the source and build scripts are.
        self.assertIn("scripts/qt-windows.sh", text)
        self.assertRegex(text, r"https://\S+")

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
