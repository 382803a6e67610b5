"""Driving the real main window under Xvfb: start, find, click, close.

The display has no window manager, so a window sits exactly where the
program put it, without a frame; the client area is the window minus the
menu bar at its top.
"""
import ctypes
import ctypes.util
import os
import subprocess
import time
import unittest

import rowquill_testlib as lib

MAIN_TITLE = r"^Rowquill Ver\.1\.00$"
CLIENT_HEIGHT = 414  # the layout's client area


class OwnDisplayTest(unittest.TestCase):
    """Tests on a display of their own: the mouse and keyboard input they send
    must not meet another test's windows."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = lib.start_xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def setUp(self):
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    def scratch(self):
        """A program folder of this test's own, removed afterwards."""
        folder = lib.scratch_program_folder()
        self.addCleanup(lib.remove_tree, folder)
        return folder

    def launch(self, folder, env, lock_dir=None):
        """Starts the program; it is killed after the test if still running."""
        p = start(folder, env, lock_dir)
        self.procs.append(p)
        return p


def start(folder, env, lock_dir=None):
    """Starts the program in `folder`; its output goes to folder/output.log.
    Its single-instance lock is in `lock_dir`, by default the environment's
    runtime folder (see lib.program_argv)."""
    with open(os.path.join(folder, "output.log"), "ab") as log:
        return subprocess.Popen(lib.program_argv([os.path.join(folder, "rowquill")], env, lock_dir),
                                cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)


def main_window(proc, timeout=20.0):
    ids = lib.wait_for_window(MAIN_TITLE, pid=proc.pid, timeout=timeout)
    time.sleep(0.3)  # let the first paint and focus settle before input
    return ids[0]


def geometry(wid):
    out = lib.xdotool("getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def client_point(wid, x, y):
    """Screen coordinates of a point of the main window's client area."""
    wx, wy, _, height = geometry(wid)
    menu_bar = height - CLIENT_HEIGHT
    return wx + x, wy + menu_bar + y


def menu_bar_point(wid, x):
    wx, wy, _, height = geometry(wid)
    return wx + x, wy + (height - CLIENT_HEIGHT) // 2


def click(x, y):
    lib.move_pointer(x, y)
    time.sleep(0.05)
    lib.xdotool("click", "1")


def key(*keys):
    r = lib.xdotool("key", *keys, check=False)
    assert r.returncode == 0, f"xdotool key {keys}: {r.stderr}"


def press_return(wid):
    """Return for one window. xdotool types into the focused window with real
    key events; the box closes on the press, so the release may find its
    window gone (an error that is harmless). The key is released in any case:
    a key left down would repeat into the next window that gets the focus."""
    lib.xdotool("key", "--window", wid, "Return", check=False)
    lib.xdotool("keyup", "Return", check=False)


def wait_exit(proc, timeout=20.0):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("the program did not end")


def visible_windows(pid, name):
    r = lib.xdotool("search", "--onlyvisible", "--all", "--pid", str(pid), "--name", name,
                    check=False)
    return [w for w in r.stdout.split() if w]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_box(wid):
    """What a window manager sends when the title bar's close box is used:
    a WM_DELETE_WINDOW client message."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert display, "cannot open the display"
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(wid)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
