#!/usr/bin/env python3
"""The notices of everything linked into rowquill.exe and rowquill-cli.exe.

  third_party_notices.py gather QT_SOURCE FOLDER
      copies the licence texts of the Qt pieces below from an unpacked
      qt6-base source package (Debian's, patches applied) into FOLDER,
      keeping their paths: LICENSES/, debian/copyright, and for each
      attribution folder its qt_attribution.json and the licence files that
      file names.

  third_party_notices.py write --qt FOLDER --runtime NAME=COPYRIGHT ...
                              --source-url URL --version V --out FILE
      writes THIRD-PARTY-NOTICES.txt from such a FOLDER and the Debian
      copyright files of the MinGW-w64 and GCC runtime packages.

Qt keeps each bundled library's name, version, copyright and licence file in
a qt_attribution.json beside it: one object or a list of objects, whose
strings may run over several lines (not strict JSON).
"""
import argparse
import json
import os
import shutil
import sys

# Qt's own licences, and the folders whose code is compiled into Qt Core,
# Qt Gui, Qt Widgets and the Windows platform plugin as scripts/qt-windows.sh
# configures them. Left out as not built for this Qt: xcb, wasm, android,
# libjpeg, libpsl (network), Vulkan, OpenGL, D-Bus, testlib, the macOS event
# dispatcher (corelib/kernel), the PDF writer's glyph list (gui/text) and
# colour profile (3rdparty/icc), pixman (ARM only), forkfd (Unix only).
QT_LICENCES = ["LICENSES/LGPL-3.0-only.txt", "LICENSES/GPL-3.0-only.txt"]
ATTRIBUTION_FOLDERS = [
    "src/3rdparty/freetype",
    "src/3rdparty/harfbuzz-ng",
    "src/3rdparty/pcre2",
    "src/3rdparty/zlib",
    "src/3rdparty/libpng",
    "src/3rdparty/double-conversion",
    "src/3rdparty/md4c",
    "src/3rdparty/md4",
    "src/3rdparty/md5",
    "src/3rdparty/sha1",
    "src/3rdparty/sha3",
    "src/3rdparty/blake2",
    "src/3rdparty/rfc6234",
    "src/3rdparty/easing",
    "src/3rdparty/tinycbor",
    "src/corelib/text",
    "src/corelib/tools",
    "src/gui/painting",
]
# FreeType's LICENSE.txt offers two licences and leaves their texts to other
# files; the FreeType License is the one taken.
EXTRA_LICENCE_FILES = {"src/3rdparty/freetype": ["docs/FTL.TXT"]}
DEBIAN_COPYRIGHT = "debian/copyright"
RULE = "=" * 78


def attributions(folder):
    with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def licence_paths(folder, entry):
    """The entry's licence files, relative to the source (an attribution
    names them relative to its own folder)."""
    files = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
    return [os.path.normpath(os.path.join(folder, name)) for name in files]


def gather(source, dest):
    wanted = list(QT_LICENCES) + [DEBIAN_COPYRIGHT]
    for folder in ATTRIBUTION_FOLDERS:
        wanted.append(f"{folder}/qt_attribution.json")
        for entry in attributions(os.path.join(source, folder)):
            wanted += licence_paths(folder, entry)
        wanted += [f"{folder}/{name}" for name in EXTRA_LICENCE_FILES.get(folder, [])]
    for relative in sorted(set(wanted)):
        src = os.path.join(source, relative)
        if not os.path.isfile(src):
            sys.exit(f"{src}: not in the Qt source (a newer Qt moved it?)")
        target = os.path.join(dest, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(src, target)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().rstrip() + "\n"


def qt_copyright(folder):
    """The Copyright of the debian/copyright stanza for all of Qt's files."""
    text = read(os.path.join(folder, DEBIAN_COPYRIGHT))
    for stanza in text.split("\n\n"):
        fields = stanza.splitlines()
        if fields and fields[0].strip() == "Files: *":
            for line in fields:
                if line.startswith("Copyright:"):
                    return "Copyright " + line.split(":", 1)[1].strip()
    sys.exit(f"{folder}/{DEBIAN_COPYRIGHT}: no 'Files: *' stanza with a Copyright")


def qt_package(folder):
    """"qt6-base <version>", as qt-notices.sh recorded it."""
    path = os.path.join(folder, "source-package.txt")
    return read(path).strip() if os.path.exists(path) else "qt6-base"


def section(out, title):
    out.append(f"\n{RULE}\n{title}\n{RULE}\n")


def write(args):
    qt = args.qt
    out = [
        "Third-party notices for Rowquill " + args.version + " for Windows\n",
        "rowquill.exe and rowquill-cli.exe are linked statically: besides Rowquill's\n"
        "own code (LICENSE.txt) they hold the components below. Each is listed with\n"
        "its copyright and the licence under which it is given.\n",
        "\nComponents:\n",
    ]
    components = ["Qt 6 (Qt Core, Qt Gui, Qt Widgets, the Windows platform plugin)"]
    entries = []
    for folder in ATTRIBUTION_FOLDERS:
        for entry in attributions(os.path.join(qt, folder)):
            entries.append((folder, entry))
            components.append(f"{entry['Name']} {entry.get('Version', '')}".rstrip() + " (in Qt)")
    components += [name for name, _ in args.runtime]
    out += [f"  - {c}\n" for c in components]

    section(out, "Qt 6 (Qt Core, Qt Gui, Qt Widgets, the Windows platform plugin)")
    out.append(
        f"{qt_copyright(qt)}\n\n"
        "Qt is used under the GNU Lesser General Public License version 3 (below),\n"
        "which builds on the GNU General Public License version 3 (below it).\n\n"
        "Qt is linked statically. To use Rowquill with another or a modified Qt,\n"
        "get Rowquill's source and build scripts from\n\n"
        f"    {args.source_url}\n\n"
        "(the tag of version " + args.version + "). scripts/qt-windows.sh builds this Qt from\n"
        "Debian's qt6-base source package (apt-get source qt6-base) with the\n"
        "configure line it names; cmake --preset windows-gui with\n"
        "CMAKE_PREFIX_PATH set to another Qt relinks the programs against it.\n"
        "docs/windows.md describes every step. The Qt used here is built from\n"
        f"Debian's source package {qt_package(qt)}, which is also at\n"
        "https://snapshot.debian.org/package/qt6-base/.\n")
    for licence in QT_LICENCES:
        out.append(f"\n--- {os.path.basename(licence)} ---\n\n")
        out.append(read(os.path.join(qt, licence)))

    for folder, entry in entries:
        section(out, f"{entry['Name']} {entry.get('Version', '')}".rstrip() + " (in Qt)")
        for key in ("Homepage", "License"):
            if entry.get(key):
                out.append(f"{key}: {entry[key]}\n")
        out.append("\n" + entry.get("Copyright", "").strip() + "\n")
        names = licence_paths(folder, entry) + [f"{folder}/{n}" for n in EXTRA_LICENCE_FILES.get(folder, [])]
        for name in names:
            out.append(f"\n--- {os.path.basename(name)} ---\n\n")
            out.append(read(os.path.join(qt, name)))

    for name, path in args.runtime:
        section(out, name)
        out.append(f"From the Debian package's copyright file ({path}):\n\n")
        out.append(read(path))

    # Windows' Notepad wants CR LF.
    with open(args.out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("".join(out))


def runtime_arg(text):
    name, _, path = text.partition("=")
    if not path:
        raise argparse.ArgumentTypeError("NAME=COPYRIGHT-FILE")
    return name, path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    g = sub.add_parser("gather")
    g.add_argument("source")
    g.add_argument("dest")
    w = sub.add_parser("write")
    w.add_argument("--qt", required=True)
    w.add_argument("--runtime", type=runtime_arg, action="append", default=[])
    w.add_argument("--source-url", required=True)
    w.add_argument("--version", required=True)
    w.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.command == "gather":
        gather(args.source, args.dest)
    else:
        write(args)


if __name__ == "__main__":
    main()
