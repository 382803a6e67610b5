#!/usr/bin/env python3
"""The Debian package built by scripts/package.sh.

    test_package.py PACKAGE.deb

Checks that lintian reports no error and no warning, that the package holds
exactly the expected files and declares the shared libraries' packages in
Depends, that the manual pages render in both languages without a groff
complaint, that the bash completion offers the options `rowquill-cli --help`
names, the --encoding values and files; then, from a copy unpacked with
`dpkg-deb -x` whose folders are made read-only, that rowquill-cli converts
a golden case to the golden bytes and the window (on an Xvfb of its own)
finds the installed help file and keeps its settings in a private
XDG_CONFIG_HOME even where /usr/bin is writable and holds an older
settings file; and that the package's purge removes that file and nothing in
the home folders.
"""
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
os.environ.setdefault("ROWQUILL_SOURCE_DIR", SOURCE_DIR)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "lib"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "process"))
import rowquill_testlib as lib  # noqa: E402
import shell_window as sw  # noqa: E402

APP_ID = "io.github.rowquill.Rowquill"
EXPECTED_FILES = {
    "/usr/bin/rowquill",
    "/usr/bin/rowquill-cli",
    "/usr/share/rowquill/Rowquill.hlp",
    f"/usr/share/applications/{APP_ID}.desktop",
    f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
    *(f"/usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (32, 48, 64, 128, 256)),
    "/usr/share/man/man1/rowquill.1.gz",
    "/usr/share/man/man1/rowquill-cli.1.gz",
    "/usr/share/man/ja/man1/rowquill.1.gz",
    "/usr/share/man/ja/man1/rowquill-cli.1.gz",
    "/usr/share/bash-completion/completions/rowquill-cli",
    "/usr/share/doc/rowquill/copyright",
    "/usr/share/doc/rowquill/changelog.gz",
}
FRESH = b"[TWPsub]\r\nCurFile=\r\nTwpFile=\r\n"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def check_lintian(deb):
    r = run(["lintian", "--info", "--display-level", ">=warning", deb])
    print("lintian:", r.stdout.strip() or "(nothing to report)")
    tags = [l for l in r.stdout.splitlines() if re.match(r"^[EW]: ", l)]
    check(r.returncode == 0 and not tags, f"lintian reports no error or warning: {r.stdout}{r.stderr}")


def check_contents(deb):
    listing = run(["dpkg-deb", "--contents", deb], check=True).stdout.splitlines()
    files, folders = set(), set()
    for line in listing:
        mode, owner = line.split()[:2]
        name = line.split(None, 5)[5].split(" -> ")[0].lstrip(".")
        check(owner == "root/root", f"{name} belongs to root/root, not {owner}")
        if mode.startswith("d"):
            folders.add(name.rstrip("/"))
            check(mode == "drwxr-xr-x", f"folder {name} is {mode}")
        else:
            files.add(name)
            wanted = "-rwxr-xr-x" if name.startswith("/usr/bin/") else "-rw-r--r--"
            check(mode == wanted, f"{name} is {mode}, not {wanted}")
    check(files == EXPECTED_FILES,
          f"the package's files: extra {sorted(files - EXPECTED_FILES)}, missing {sorted(EXPECTED_FILES - files)}")

    fields = {f: run(["dpkg-deb", "--field", deb, f], check=True).stdout.strip()
              for f in ("Package", "Architecture", "Depends", "Installed-Size")}
    check(fields["Package"] == "rowquill", f"Package: {fields['Package']}")
    version = run(["dpkg-deb", "--field", deb, "Version"], check=True).stdout.strip()
    check(os.path.basename(deb) == f"rowquill_{version}_{fields['Architecture']}.deb",
          f"the file name {os.path.basename(deb)} says rowquill_{version}_{fields['Architecture']}.deb")
    # Computed by dpkg-shlibdeps from the programs' libraries, with their
    # versions; the display plugin is the one named by hand.
    depends = {d.split()[0]: d for d in fields["Depends"].split(", ")}
    for package in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins"):
        check(package in depends, f"Depends names {package}: {fields['Depends']}")
    check("(>=" in depends.get("libc6", ""), f"libc6 with its version: {depends.get('libc6')}")
    print(f"package: {os.path.basename(deb)}, {os.path.getsize(deb)} bytes, "
          f"Installed-Size {fields['Installed-Size']} KiB")
    print("Depends:", fields["Depends"])


# What file managers call a CSV file; "Open with Rowquill" is offered for each.
CSV_TYPES = {"text/csv", "text/comma-separated-values", "text/x-csv", "application/csv", "application/x-csv"}


def check_desktop_entry(root):
    """The menu entry passes the desktop's validator, starts the package's
    program with the one file it is given (%f), and names the CSV types."""
    path = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    r = run(["desktop-file-validate", path])
    check(r.returncode == 0 and not r.stdout.strip() and not r.stderr.strip(),
          f"desktop-file-validate: {r.stdout}{r.stderr}")
    with open(path, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == "/usr/bin/rowquill %f", f"Exec takes one file: {entry.get('Exec')}")
    types = set(filter(None, entry.get("MimeType", "").split(";")))
    check(types == CSV_TYPES, f"MimeType lists the CSV types: {entry.get('MimeType')}")


def check_manual_pages(root):
    for page in ("rowquill", "rowquill-cli"):
        for language, heading in (("", "NAME"), ("ja", "名前")):
            path = os.path.join(root, "usr/share/man", language, "man1", page + ".1.gz")
            env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
            r = run(["man", "--warnings", "-E", "UTF-8", "-l", path], env=env)
            check(r.returncode == 0 and not r.stderr.strip(), f"{path} renders without complaint: {r.stderr}")
            check(re.search(rf"^{heading}\n +{re.escape(page)} +- ", r.stdout, re.M) is not None,
                  f"{path} starts with its {heading} line")
            if not language:
                # Plain ASCII: it renders in the C locale of a fresh system too.
                r = run(["man", "--warnings", "-l", path], env=dict(os.environ, LC_ALL="C", MANWIDTH="80"))
                check(r.returncode == 0 and not r.stderr.strip(), f"{path} renders in the C locale: {r.stderr}")
            if page == "rowquill-cli":
                for option in ("--encoding", "--line-break", "--keyword-column", "--quiet"):
                    check(option in r.stdout, f"{path} describes {option}")


def completions(script, words, cwd):
    """What the completion offers for the command line `words` (the last one
    being completed)."""
    line = " ".join(words)
    program = (f'source /usr/share/bash-completion/bash_completion; source "$1"; shift; '
               f'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE={line!r}; COMP_POINT=${{#COMP_LINE}}; '
               f'_rowquill_cli rowquill-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"; '
               f'printf "%s\\n" "${{COMPREPLY[@]}}"')
    r = run(["bash", "-c", program, "bash", script, *words], cwd=cwd)
    check(r.returncode == 0, f"completion of {words}: {r.stderr}")
    return sorted(w for w in r.stdout.splitlines() if w)


def check_completion(root, cli, files):
    script = os.path.join(root, "usr/share/bash-completion/completions/rowquill-cli")
    helped = set(re.findall(r"(?<![\w-])(-o|--[a-z][a-z-]*)", run([cli, "--help"]).stdout))
    offered = set(completions(script, ["rowquill-cli", "-"], files))
    check(offered == helped, f"options offered {sorted(offered)} are those of --help {sorted(helped)}")
    for words, expected in (
        (["rowquill-cli", "--enc"], ["--encoding"]),
        (["rowquill-cli", "--encoding", ""], ["auto", "shift-jis", "utf-8"]),
        (["rowquill-cli", "--encoding=s"], ["shift-jis"]),
        (["rowquill-cli", "in.csv", "--title", ""], []),
        (["rowquill-cli", "t"], ["table.csv", "twp"]),  # the source: any file
        (["rowquill-cli", "table.csv", "-o", ""], ["old.twp", "twp"]),  # folders and .twp files
        (["rowquill-cli", "--", "-"], ["-odd.csv"]),  # after "--" only files
    ):
        got = completions(script, words, files)
        check(got == expected, f"completion of {words}: {got}, not {expected}")


def check_cli(cli, scratch):
    case = next(c for c in lib.golden_cases() if c["case"] == "apple")
    output = os.path.join(scratch, "apple.twp")
    args, expected = lib.golden_cli_run(case, output)
    r = subprocess.run([cli, *args, "--quiet"], capture_output=True)
    check(r.returncode == 0, f"rowquill-cli from the package: {r.stderr.decode(errors='replace')}")
    check(os.path.isfile(output) and open(output, "rb").read() == expected,
          "rowquill-cli from the package writes the golden bytes")


def help_viewer_shows(proc):
    """Opens "ヘルプ › Rowquill　ヘルプ" and tells whether the viewer shows the
    guide, not its "cannot open" page (the guide's headings are maroon)."""
    wid = sw.main_window(proc)
    sw.click(*sw.menu_bar_point(wid, 70))
    time.sleep(0.3)
    sw.key("Down", "Return")
    viewer = lib.wait_for_window("ヘルプ$", pid=proc.pid)[-1]
    time.sleep(0.5)
    shots = lib.scratch_dir(prefix="rowquill-shot-")
    try:
        shot = os.path.join(shots, "help.png")
        lib.screenshot(shot, window=viewer)
        raw = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        maroon = sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == b"\x80\x00\x00")
        return maroon > 200
    finally:
        lib.remove_tree(shots)


def check_window(root, scratch):
    # As root sees /usr/bin: writable, and holding the settings file an older
    # version wrote there. The installed program keeps its own per user.
    bin_folder = os.path.join(root, "usr/bin")
    older = os.path.join(bin_folder, "Inkmere")
    older_bytes = b"[TWPsub]\r\nCurFile=/root/root.csv\r\nTwpFile=/root/root.twp\r\n"
    os.chmod(bin_folder, 0o755)
    with open(older, "wb") as f:
        f.write(older_bytes)
    config = os.path.join(scratch, "config")
    env = lib.private_env()
    env["XDG_CONFIG_HOME"] = config
    settings = os.path.join(config, "rowquill", "Inkmere")
    program = os.path.join(root, "usr/bin/rowquill")
    for run_number in (1, 2):
        with lib.running([program], env, scratch, capture_output=True) as proc:
            if run_number == 1:
                check(help_viewer_shows(proc), "the help viewer shows /usr/share/rowquill/Rowquill.hlp")
            else:
                sw.main_window(proc)
            proc.send_signal(signal.SIGTERM)  # the session's end: the same exit processing
            check(sw.wait_exit(proc) == 0, "the window ends with exit code 0")
        if run_number == 1:
            check(os.path.isfile(settings) and open(settings, "rb").read() == FRESH,
                  f"the first run writes {settings}")
            # The names stored there come back and are written again.
            names = "[TWPsub]\r\nCurFile=/home/利用者/表.csv\r\nTwpFile=/tmp/出力.twp\r\n".encode()
            os.makedirs(os.path.dirname(settings), exist_ok=True)
            with open(settings, "wb") as f:
                f.write(names)
        else:
            check(open(settings, "rb").read() == names, "the second run keeps the names stored there")
    check(open(older, "rb").read() == older_bytes, "the older settings file in /usr/bin is neither read nor written")
    os.remove(older)
    os.chmod(bin_folder, 0o555)
    written = [os.path.join(d, n) for d, _, ns in os.walk(root) for n in ns if "Inkmere" in n]
    check(not written, f"nothing written into the unpacked package: {written}")


def check_purge(deb, scratch):
    """The maintainer script, run as dpkg runs it on a system under
    DPKG_ROOT: a purge removes the settings file an older version left in
    /usr/bin and its temporary files, and nothing else; a remove keeps it."""
    control = os.path.join(scratch, "control")
    subprocess.run(["dpkg-deb", "-e", deb, control], check=True)
    postrm = os.path.join(control, "postrm")
    check(os.path.isfile(postrm) and os.stat(postrm).st_mode & 0o777 == 0o755, "the package has a postrm, mode 0755")
    system = os.path.join(scratch, "system")
    home = os.path.join(system, "home/user")
    left = ["usr/bin/Inkmere", "usr/bin/.Inkmere.rowquill-AbC123.tmp"]
    kept = ["usr/bin/other-program", "usr/bin/.Inkmere.backup", "home/user/.config/rowquill/Inkmere",
            "home/user/Inkmere", "root/.config/rowquill/Inkmere"]
    for name in left + kept:
        os.makedirs(os.path.dirname(os.path.join(system, name)), exist_ok=True)
        with open(os.path.join(system, name), "wb") as f:
            f.write(b"[TWPsub]\r\n")
    env = dict(os.environ, DPKG_ROOT=system, HOME=home)
    for action, gone in (("remove", []), ("purge", left)):
        r = run([postrm, action], env=env)
        check(r.returncode == 0, f"postrm {action} succeeds: {r.stderr}")
        present = [n for n in left + kept if os.path.exists(os.path.join(system, n))]
        check(present == [n for n in left + kept if n not in gone], f"after postrm {action}: {present}")


def main():
    deb = os.path.abspath(sys.argv[1])
    check_lintian(deb)
    check_contents(deb)

    scratch = lib.scratch_dir(prefix="rowquill-package-")
    root = os.path.join(scratch, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    # Read-only as an installed system's folders are to its users; made so
    # by the mode, which holds for root too.
    for folder, dirs, _ in os.walk(root):
        os.chmod(folder, 0o555)
    files = os.path.join(scratch, "files")  # what the completion is tried on
    os.makedirs(os.path.join(files, "twp"))
    for name in ("table.csv", "old.twp", "-odd.csv"):
        open(os.path.join(files, name), "wb").close()

    check_desktop_entry(root)
    check_manual_pages(root)
    cli = os.path.join(root, "usr/bin/rowquill-cli")
    check_completion(root, cli, files)
    check_cli(cli, scratch)
    check_purge(deb, scratch)

    os.environ.pop("DISPLAY", None)
    xvfb = lib.start_xvfb()
    try:
        check_window(root, scratch)
    finally:
        xvfb.terminate()
        xvfb.wait()

    if failures:
        print(f"{len(failures)} check(s) failed; the unpacked package is in {scratch}")
        return 1
    lib.remove_tree(scratch)
    print("package test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
