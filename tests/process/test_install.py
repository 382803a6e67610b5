"""Installing Rowquill with `cmake --install`: the program folder under the
prefix, the links in bin, the desktop entry, the metainfo and the icons; the
metadata passes the desktop's own validators; the installed program, started
through its link in bin under Xvfb, finds its help file and writes its
settings file in its installed folder.
"""
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import rowquill_testlib as lib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shell_window as sw  # noqa: E402

APP_ID = "io.github.rowquill.Rowquill"
ICON_SIZES = (32, 48, 64, 128, 256)
BUILD_DIR = os.path.dirname(lib.PROGRAM_DIR.rstrip("/"))
MAROON = (128, 0, 0)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def install(prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = destdir
    cmake = shutil.which("cmake") or "cmake"
    r = subprocess.run([cmake, "--install", BUILD_DIR, "--prefix", prefix], env=env,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{r.stdout}\n{r.stderr}")
    return r.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def exec_program(value):
    """The program of an Exec value: the value's escapes undone ("\\\\" is one
    backslash), then split by the shell-like quoting rules."""
    unescaped = value.replace("\\\\", "\\")
    return shlex.split(unescaped)[0]


def check_tree(root, prefix, programs):
    """The installed files under `root` (the prefix, or DESTDIR + prefix)."""
    folder = os.path.join(root, "lib", "rowquill")
    for program in programs:
        path = os.path.join(folder, program)
        check(os.path.isfile(path) and os.access(path, os.X_OK), f"{path} installed and executable")
        link = os.path.join(root, "bin", program)
        check(os.path.islink(link), f"{link} is a symbolic link")
        if os.path.islink(link):
            check(os.readlink(link) == f"../lib/rowquill/{program}",
                  f"{link} points at ../lib/rowquill/{program}, not {os.readlink(link)}")
            check(os.path.realpath(link) == os.path.realpath(path), f"{link} resolves to the program")
    with open(os.path.join(lib.SOURCE_DIR, "resources", "Rowquill.hlp"), "rb") as f:
        guide = f.read()
    hlp = os.path.join(folder, "Rowquill.hlp")
    check(os.path.isfile(hlp) and open(hlp, "rb").read() == guide, "Rowquill.hlp beside the program")

    desktop = os.path.join(root, "share", "applications", f"{APP_ID}.desktop")
    metainfo = os.path.join(root, "share", "metainfo", f"{APP_ID}.metainfo.xml")
    check(os.path.isfile(desktop), "desktop entry installed")
    check(os.path.isfile(metainfo), "metainfo installed")
    for size in ICON_SIZES:
        icon = os.path.join(root, "share", "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")
        check(png_size(icon) == (size, size), f"{size}x{size} icon installed as a PNG of that size")

    if os.path.isfile(desktop):
        r = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        problems = [l for l in (r.stdout + r.stderr).splitlines() if "error:" in l or "warning:" in l]
        check(r.returncode == 0 and not problems, f"desktop-file-validate: {r.stdout}{r.stderr}")
        entry = desktop_entry(desktop)
        for key, value in (("Type", "Application"), ("Name", "Rowquill"), ("Icon", APP_ID),
                           ("Terminal", "false")):
            check(entry.get(key) == value, f"desktop entry {key}={value}, not {entry.get(key)}")
        for key in ("Name[ja]", "Comment", "Comment[ja]", "Categories"):
            check(bool(entry.get(key)), f"desktop entry has {key}")
        exec_value = entry.get("Exec", "")
        # One file, as "Open with" passes it; no other field code.
        check(exec_value.endswith(" %f") and "%" not in exec_value[:-3].replace("%%", ""),
              f"Exec takes one file (%f): {exec_value}")
        check("text/csv" in entry.get("MimeType", "").split(";"), f"MimeType names text/csv: {entry.get('MimeType')}")
        check(exec_program(exec_value) == os.path.join(prefix, "lib", "rowquill", "rowquill"),
              f"Exec names the installed program: {exec_value}")
    if os.path.isfile(metainfo):
        r = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        check(r.returncode == 0, f"appstreamcli validate: {r.stdout}{r.stderr}")


def window_titles(pid):
    """Visible windows of the process and their titles (read with xprop:
    xdotool's name matching is unreliable for titles outside Latin-1)."""
    r = lib.xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".", check=False)
    titles = {}
    for wid in r.stdout.split():
        out = subprocess.run(["xprop", "-id", wid, "-notype", "_NET_WM_NAME"],
                             capture_output=True, text=True).stdout
        if "=" in out:
            titles[wid] = out.split("=", 1)[1].strip().strip('"')
    return titles


def wait_titled(pid, title, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        for wid, name in window_titles(pid).items():
            if name == title:
                return wid
        time.sleep(0.2)
    raise AssertionError(f"no window titled {title!r}; visible: {window_titles(pid)}")


def count_colour(png, colour):
    raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    target = bytes(colour)
    return sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == target)


def open_help_menu_item(wid, downs):
    """Opens the "ヘルプ" menu with a click and picks its item by keyboard."""
    x, y = sw.menu_bar_point(wid, 70)
    sw.click(x, y)
    time.sleep(0.3)
    for _ in range(downs):
        sw.key("Down")
    sw.key("Return")


def run_installed(prefix):
    folder = os.path.join(prefix, "lib", "rowquill")
    settings = os.path.join(folder, "Inkmere")
    check(not os.path.exists(settings), "no settings file before the first run")
    env = lib.private_env()
    with lib.running([os.path.join(prefix, "bin", "rowquill")], env, tempfile.gettempdir(),
                     capture_output=True) as proc:
        main = sw.main_window(proc)
        open_help_menu_item(main, 1)  # Rowquill　ヘルプ
        viewer = wait_titled(proc.pid, "Rowquill ヘルプ")
        time.sleep(0.5)
        shots = lib.scratch_dir(prefix="rowquill-shot-")
        shot = os.path.join(shots, "help.png")
        lib.screenshot(shot, window=viewer)
        # The guide's headings are maroon; the viewer's "cannot open" page has none.
        check(count_colour(shot, MAROON) > 200, "the help viewer shows the installed guide")
        lib.remove_tree(shots)

        proc.send_signal(signal.SIGTERM)  # the session's end: the same exit processing
        check(sw.wait_exit(proc) == 0, "the program ends with exit code 0")
    check(os.path.isfile(settings), f"settings file written in the installed folder {folder}")
    if os.path.isfile(settings):
        text = open(settings, "rb").read()
        check(text.startswith(b"[TWPsub]\r\n") and b"CurFile=" in text and b"TwpFile=" in text,
              f"settings file content: {text!r}")
    check(not os.path.exists(os.path.join(prefix, "bin", "Inkmere")), "nothing written beside the link")


def main():
    # A display of its own: the clicks here never meet another test's windows.
    os.environ.pop("DISPLAY", None)
    xvfb = lib.ensure_display()
    try:
        programs = ["rowquill"]
        if os.path.exists(os.path.join(lib.PROGRAM_DIR, "rowquill-cli")):
            programs.append("rowquill-cli")

        # A per-user style prefix whose name needs quoting in the desktop entry.
        scratch = lib.scratch_dir(prefix="rowquill-install-")
        prefix = os.path.join(scratch, "ホーム dir", ".local")
        out = install(prefix)
        check("bin/rowquill" in out, "the install reports the link it makes")
        check_tree(prefix, prefix, programs)
        run_installed(prefix)

        # A second install over the first replaces the links without complaint.
        install(prefix)
        check(os.path.islink(os.path.join(prefix, "bin", "rowquill")), "reinstall keeps the link")

        # A staged install (DESTDIR) names the final prefix, not the stage.
        stage = lib.scratch_dir(prefix="rowquill-stage-")
        install("/usr", destdir=stage)
        check_tree(os.path.join(stage, "usr"), "/usr", programs)
        if not failures:
            lib.remove_tree(scratch)
            lib.remove_tree(stage)
    finally:
        if xvfb:
            xvfb.terminate()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("install test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
