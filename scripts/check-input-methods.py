#!/usr/bin/env python3
"""Types into the window's edit boxes through real Japanese input methods and
reports what the boxes received.

For each input method asked for (fcitx5 with mozc, ibus with mozc), in a
private X server, D-Bus session and home folder:
  1. the title box: the input method is switched on, "maruyama (c)" and Enter
     are typed; the box must hold Japanese (no "maruyama"); then "maru" is
     typed and left composing;
  2. the copyright box: the same keys must arrive as typed, in ASCII;
  3. the copyright box again: the user switches the input method on by hand
     (the input method's own on key) and types "maruyama" and Enter; the box
     must then hold Japanese after the ASCII text (with --screenshots, the
     window is pictured after steps 2 and 3);
  4. back in the title box: it holds the composition left open ("まる") after
     its text, and "maruyama" and Enter, typed with no further switching,
     still compose Japanese (the input method's state was left alone);
  5. Tab from there into the copyright box: the same keys arrive as typed
     again, replacing the text (entering by Tab selects it).

Mozc refuses to run as root. Run this as an ordinary user, or as root with
--user NAME (an existing ordinary account): it then runs itself as that user
through runuser. Needs Xvfb, xdotool and xclip, and for each input method its
packages: fcitx5 fcitx5-mozc fcitx5-frontend-qt6 / ibus ibus-mozc (Qt's own
plugin serves ibus). An input method whose packages are missing is reported
as skipped.

    scripts/check-input-methods.py --program build-werror/program [--im fcitx5]
        [--display :72] [--screenshots DIR] [--user NAME]

Exit status: 0 when every input method tried passed, 1 when one failed, 77
when none could be tried.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CLIENT_HEIGHT = 414  # the client area the layout was drawn for
TITLE_BOX = (99 + 20, 356 + 10)
COPYRIGHT_BOX = (99 + 20, 380 + 10)
TYPED = "maruyama (c)"

FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""

IBUS_MOZC_CONFIG = """engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
"""


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def missing(programs):
    return [p for p in programs if not shutil.which(p) and not os.path.exists(p)]


IM_NEEDS = {
    "fcitx5": ["fcitx5", "fcitx5-remote", "/usr/lib/x86_64-linux-gnu/fcitx5/fcitx5-mozc.so"],
    "ibus": ["ibus-daemon", "ibus", "/usr/lib/ibus-mozc/ibus-engine-mozc"],
}


class Session:
    """A private X server and D-Bus session with a home folder of its own."""

    def __init__(self, display, home):
        self.display = display
        self.home = home
        self.procs = []
        self.env = dict(os.environ)
        for k in ("QT_QPA_PLATFORM", "QT_IM_MODULE", "XMODIFIERS", "GTK_IM_MODULE", "DBUS_SESSION_BUS_ADDRESS",
                  "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            self.env.pop(k, None)
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env.update(HOME=home, DISPLAY=display, XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8",
                        LC_ALL="", GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def run(self, *argv, check=True, timeout=30):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, check=check, timeout=timeout)

    def __enter__(self):
        self.start(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"])
        sock = "/tmp/.X11-unix/X" + self.display.lstrip(":")
        wait_for(lambda: os.path.exists(sock), "the X server")
        time.sleep(0.5)
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.dbus_pid = int(out[1])
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
        try:
            os.kill(self.dbus_pid, signal.SIGTERM)
        except (ProcessLookupError, AttributeError):
            pass


def wait_for(condition, what, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"{what} did not come up")


class Window:
    def __init__(self, session, pid):
        self.s = session
        ids = []

        def found():
            r = self.s.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ".", check=False)
            ids[:] = r.stdout.split()
            return bool(ids)

        wait_for(found, "the main window")
        self.wid = ids[0]
        time.sleep(1.0)
        out = self.s.run("xdotool", "getwindowgeometry", "--shell", self.wid).stdout
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        self.x, self.y, self.h = int(v["X"]), int(v["Y"]), int(v["HEIGHT"])
        self.menu = self.h - CLIENT_HEIGHT

    def key(self, *names):
        self.s.run("xdotool", "key", "--delay", "80", *names)
        time.sleep(0.3)

    def click(self, point):
        self.s.run("xdotool", "mousemove", "--sync", str(self.x + point[0]), str(self.y + self.menu + point[1]))
        self.s.run("xdotool", "click", "1")
        time.sleep(0.5)

    def type(self, text):
        # Key by key, as a user types: each press goes through the input method.
        for ch in text:
            self.key("space" if ch == " " else {"(": "parenleft", ")": "parenright"}.get(ch, ch))

    def text(self):
        """The focused box's whole text, through the clipboard."""
        self.key("ctrl+a")
        self.key("ctrl+c")
        r = self.s.run("xclip", "-o", "-selection", "clipboard", check=False)
        self.key("End")
        return r.stdout if r.returncode == 0 else None

    def clear(self):
        self.key("ctrl+a")
        self.key("BackSpace")


def japanese(text):
    return text is not None and any(ord(c) > 0x7F for c in text) and "maruyama" not in text


class InputMethod:
    name = ""
    on_key = ""

    def __init__(self, session):
        self.s = session

    def start(self):
        raise NotImplementedError

    def switch_on(self):
        """Switches the input method on for the focused box, as a user would
        before typing Japanese."""
        raise NotImplementedError

    def version(self):
        raise NotImplementedError


class Fcitx5(InputMethod):
    name = "fcitx5"
    on_key = "ctrl+space"  # fcitx5's default trigger key

    def start(self):
        conf = os.path.join(self.s.home, ".config", "fcitx5")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "profile"), "w") as f:
            f.write(FCITX5_PROFILE)
        self.s.env.update(QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx")
        self.s.start(["fcitx5", "--disable=notificationitem,kimpanel,wayland,waylandim"])
        wait_for(lambda: self.s.run("fcitx5-remote", check=False).stdout.strip() in ("0", "1", "2"), "fcitx5")

    def switch_on(self):
        self.s.run("fcitx5-remote", "-o", check=False)
        time.sleep(0.5)

    def version(self):
        return self.s.run("fcitx5", "--version", check=False).stdout.strip()


class IBus(InputMethod):
    name = "ibus"
    on_key = "Zenkaku_Hankaku"  # mozc's own on/off key in ibus

    def start(self):
        conf = os.path.join(self.s.home, ".config", "mozc")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "ibus_config.textproto"), "w") as f:
            f.write(IBUS_MOZC_CONFIG)
        self.s.env.update(QT_IM_MODULE="ibus", XMODIFIERS="@im=ibus")
        self.s.start(["ibus-daemon", "--replace", "--panel=disable", "--config=disable", "--cache=refresh"])
        wait_for(lambda: self.s.run("ibus", "list-engine", check=False).returncode == 0, "ibus")
        # Sets the global engine; the command's own status is not reliable.
        self.s.run("ibus", "engine", "mozc-jp", check=False)

    def switch_on(self):
        # mozc starts switched on in a new input context (active_on_launch).
        self.s.run("ibus", "engine", "mozc-jp", check=False)
        time.sleep(0.5)

    def version(self):
        return self.s.run("ibus", "version", check=False).stdout.strip()


def shoot(session, window, args, name):
    """A picture of the main window, when --screenshots asks for them."""
    if args.screenshots:
        session.run("import", "-window", window.wid, os.path.join(args.screenshots, name), check=False)


def check(im_class, args, program, home):
    with Session(args.display, home) as s:
        im = im_class(s)
        im.start()
        log(f"{im.name}: {im.version()}")
        app = s.start([os.path.join(program, "rowquill")], cwd=program)
        w = Window(s, app.pid)
        results = {}

        w.click(TITLE_BOX)
        im.switch_on()
        w.type(TYPED)
        w.key("Return")
        results["title"] = w.text()
        # Left with a composition open: it must stay in the title box.
        w.type("maru")

        w.click(COPYRIGHT_BOX)
        w.type(TYPED)
        w.key("Return")
        results["copyright"] = w.text()
        shoot(s, w, args, f"input-method-{im.name}-direct.png")

        w.key(im.on_key)
        w.key("End")
        w.type("maruyama")
        w.key("Return")
        results["copyright, switched on by hand"] = w.text()
        shoot(s, w, args, f"input-method-{im.name}-switched-on.png")

        w.click(TITLE_BOX)
        results["title, left while composing"] = w.text()
        w.clear()
        w.type("maruyama")
        w.key("Return")
        results["title again"] = w.text()

        # Entered by Tab (which selects its text) the box is direct again.
        w.key("Tab")
        w.type(TYPED)
        results["copyright, entered again by Tab"] = w.text()

        want = {
            "title": japanese,
            "copyright": lambda t: t == TYPED,
            "copyright, switched on by hand": lambda t: t is not None and t.startswith(TYPED)
            and japanese(t[len(TYPED):]),
            "title, left while composing": lambda t: t == results["title"] + "まる",
            "title again": japanese,
            "copyright, entered again by Tab": lambda t: t == TYPED,
        }
        ok = True
        for step, text in results.items():
            good = want[step](text)
            ok &= good
            print(f"{im.name}: {step}: {text!r} {'ok' if good else 'WRONG'}", flush=True)
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True, help="folder holding the built rowquill")
    ap.add_argument("--im", choices=["fcitx5", "ibus", "all"], default="all")
    ap.add_argument("--display", default=":72")
    ap.add_argument("--screenshots", help="folder for a screenshot per input method")
    ap.add_argument("--user", help="when run as root: the ordinary account to run as")
    args = ap.parse_args()

    if os.geteuid() == 0:
        if not args.user:
            log("mozc refuses to run as root: give --user NAME (an ordinary account)")
            return 77
        # A copy the other account can read, then the same run as that account.
        work = tempfile.mkdtemp(prefix="rowquill-im-")
        os.chmod(work, 0o755)
        program = os.path.join(work, "program")
        shutil.copytree(args.program, program)
        script = os.path.join(work, os.path.basename(__file__))
        shutil.copy2(__file__, script)
        argv = ["/usr/bin/python3", script, "--program", program, "--im", args.im, "--display", args.display]
        if args.screenshots:
            os.makedirs(args.screenshots, exist_ok=True)
            shots = os.path.join(work, "shots")
            os.makedirs(shots)
            shutil.chown(shots, args.user)
            argv += ["--screenshots", shots]
        r = subprocess.run(["runuser", "-u", args.user, "--", *argv])
        if args.screenshots:
            for f in os.listdir(shots):
                shutil.copy(os.path.join(shots, f), args.screenshots)
                log("screenshot " + os.path.join(args.screenshots, f))
        shutil.rmtree(work, ignore_errors=True)
        return r.returncode

    tools = missing(["Xvfb", "xdotool", "xclip", "dbus-daemon"])
    if tools:
        log("missing: " + " ".join(tools))
        return 77
    ims = [Fcitx5, IBus] if args.im == "all" else [{"fcitx5": Fcitx5, "ibus": IBus}[args.im]]
    tried, failed = 0, 0
    for im in ims:
        need = missing(IM_NEEDS[im.name])
        if need:
            log(f"{im.name}: skipped, missing " + " ".join(need))
            continue
        home = tempfile.mkdtemp(prefix=f"rowquill-{im.name}-")
        try:
            tried += 1
            if not check(im, args, os.path.abspath(args.program), home):
                failed += 1
        finally:
            shutil.rmtree(home, ignore_errors=True)
    if not tried:
        return 77
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
