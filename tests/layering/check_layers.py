#!/usr/bin/env python3
"""Which folder of src/ may include which, and that every source file is
built.

Each folder may include headers of its own and of the folders listed for it
below, nothing else: the arrows of the layer picture only point down
(project, source, text, commonutil, platform). The folders of the core's
layers and the command-line tool include no Qt header. Only src/platform/win32/
includes the Win32 headers, and only the platform layer includes its own
posix/ and win32/ sides. Only src/ui/OsPath turns Qt's file names into the
system's and back (Qt's own conversions give the ANSI code page on
Windows, where the platform layer takes UTF-8). Every .cpp, .h and .inl file
under src/ must be named in a CMakeLists.txt, since the targets list their
sources one by one.

    check_layers.py REPO_ROOT      exit 0 when all holds; else one line per
                                   offence and exit 1
"""
import os
import re
import sys

CORE = {"platform", "commonutil", "text", "source", "project"}

# folder -> the folders it may include besides itself
ALLOWED = {
    "platform": set(),
    "commonutil": {"platform"},
    "text": {"commonutil"},
    "source": {"text", "commonutil", "platform"},
    "project": {"source", "text", "commonutil", "platform"},
    "cli": CORE,
    "ui": CORE,
    "aboutbox": {"ui"} | CORE,
    "mainwindow": {"aboutbox", "ui"} | CORE,
    "app": {"mainwindow", "aboutbox", "ui"} | CORE,
}
QT_FREE = CORE | {"cli"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
# Qt's headers: <QString>, <QtCore/QString>, <qglobal.h> and the like.
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$")
SOURCE_FILE = re.compile(r"\.(cpp|h|inl)$")
# The Win32 headers: only the platform layer's Windows side includes them,
# so the rest of the program stays the same on every system.
WINDOWS_HEADER = re.compile(r"^(windows|winbase|winnt|shellapi|shlobj|io|direct)\.h$", re.IGNORECASE)
# Each system's side of the platform layer, which only the layer itself
# includes.
PLATFORM_SIDE = re.compile(r"^platform/(posix|win32)/")
# Qt's own conversions of file names to bytes, which only the one helper
# may use.
NAME_BYTES = re.compile(r"\b(QFile::encodeName|QFile::decodeName|toLocal8Bit|fromLocal8Bit)\b")
NAME_HELPER = {"src/ui/OsPath.cpp", "src/ui/OsPath.h"}


def offences(root):
    src = os.path.join(root, "src")
    found = []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in ALLOWED:
            found.append(f"src/{folder}/: a folder without a place in the layers (add it to {__file__})")
            continue
        for dirpath, _, files in sorted(os.walk(os.path.join(src, folder))):
            sub = os.path.relpath(dirpath, src).replace(os.sep, "/")
            for name in sorted(files):
                if not SOURCE_FILE.search(name):
                    continue
                rel = f"src/{sub}/{name}"
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        if rel not in NAME_HELPER and NAME_BYTES.search(line):
                            found.append(f"{rel}:{number}: file names become bytes in ui/OsPath only "
                                         f"(osPath, qtPath)")
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        top = header.split("/", 1)[0] if "/" in header else None
                        if top in ALLOWED and top != folder and top not in ALLOWED[folder]:
                            found.append(f"{rel}:{number}: {folder}/ may not include {header} "
                                         f"(a layer above its own)")
                        if folder in QT_FREE and QT_HEADER.match(header):
                            found.append(f"{rel}:{number}: {folder}/ holds no Qt, yet includes <{header}>")
                        if WINDOWS_HEADER.match(header) and sub != "platform/win32":
                            found.append(f"{rel}:{number}: only src/platform/win32/ speaks Win32, "
                                         f"yet this includes <{header}>")
                        if PLATFORM_SIDE.match(header) and not sub.startswith("platform"):
                            found.append(f"{rel}:{number}: {header} is the platform layer's own; "
                                         f"use the header of the service")
    return found


def unlisted(root):
    """Source files under src/ that no CMakeLists.txt names."""
    listed = ""
    for dirpath, _, files in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel.startswith("build") or "/." in "/" + rel:
            continue
        if "CMakeLists.txt" in files:
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                listed += f.read()
    found = []
    src = os.path.join(root, "src")
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not SOURCE_FILE.search(name):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), src)
            if not re.search(r"(^|[\s/])" + re.escape(rel) + r"(\s|\))", listed):
                found.append(f"src/{rel}: not named in any CMakeLists.txt, so it is not built")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.dirname(os.path.abspath(__file__))))
    found = offences(root) + unlisted(root)
    for line in found:
        print(line)
    if found:
        return 1
    print("layers hold: every include points down, the core holds no Qt, every source is built")
    return 0


if __name__ == "__main__":
    sys.exit(main())
