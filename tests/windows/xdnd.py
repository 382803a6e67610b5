"""Dropping files on an X window the way a file manager does: the source
side of the XDND protocol (version 5), through libX11 with ctypes.

The source makes a window of its own, owns the XdndSelection, sends
XdndEnter and XdndPosition to the target, waits for XdndStatus, sends
XdndDrop, hands the file list over as text/uri-list when the target asks
for the selection, and waits for XdndFinished.
"""
import ctypes
import ctypes.util
import os
import time
import urllib.parse

CLIENT_MESSAGE = 33
SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
PROP_MODE_REPLACE = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class _Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage),
                ("xselectionrequest", _SelectionRequest), ("xselection", _Selection),
                ("pad", ctypes.c_long * 24)]


def _x11():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
    return x


def file_uri(path):
    return "file://" + urllib.parse.quote(os.path.abspath(path))


def drop_files(target, paths, at=(200, 120), timeout=20.0):
    """Drops `paths` on X window `target` (an id as xdotool prints it) at the
    window point `at`. Returns the action the target reported as done (an
    atom name, "" when it refused), or raises when it never answered."""
    x = _x11()
    d = x.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert d, "cannot open the display"
    target = int(target)
    atom = lambda name: x.XInternAtom(d, name.encode(), 0)  # noqa: E731
    root = x.XDefaultRootWindow(d)
    source = x.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    copy = atom("XdndActionCopy")
    payload = "".join(file_uri(p) + "\r\n" for p in paths).encode()
    now = 0  # CurrentTime
    x.XSetSelectionOwner(d, selection, source, now)

    rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x.XTranslateCoordinates(d, target, root, at[0], at[1], ctypes.byref(rx), ctypes.byref(ry),
                            ctypes.byref(child))

    def send(kind, *data):
        ev = _XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = target
        ev.xclient.message_type = atom(kind)
        ev.xclient.format = 32
        for i, v in enumerate(data):
            ev.xclient.data[i] = v
        x.XSendEvent(d, target, 0, 0, ctypes.byref(ev))
        x.XFlush(d)

    def wait_for(kind):
        wanted = atom(kind)
        end = time.time() + timeout
        ev = _XEvent()
        while time.time() < end:
            while x.XPending(d):
                x.XNextEvent(d, ctypes.byref(ev))
                if ev.type == SELECTION_REQUEST:
                    req = ev.xselectionrequest
                    reply = _XEvent()
                    reply.xselection.type = SELECTION_NOTIFY
                    reply.xselection.requestor = req.requestor
                    reply.xselection.selection = req.selection
                    reply.xselection.target = req.target
                    reply.xselection.time = req.time
                    reply.xselection.property = 0
                    if req.target == uri_list and req.property:
                        x.XChangeProperty(d, req.requestor, req.property, uri_list, 8, PROP_MODE_REPLACE,
                                          payload, len(payload))
                        reply.xselection.property = req.property
                    x.XSendEvent(d, req.requestor, 0, 0, ctypes.byref(reply))
                    x.XFlush(d)
                elif ev.type == CLIENT_MESSAGE and ev.xclient.message_type == wanted:
                    return [ev.xclient.data[i] for i in range(5)]
            time.sleep(0.02)
        raise AssertionError(f"no {kind} from the drop target within {timeout}s")

    try:
        send("XdndEnter", source, 5 << 24, uri_list, 0, 0)
        send("XdndPosition", source, 0, (rx.value << 16) | ry.value, now, copy)
        status = wait_for("XdndStatus")
        if not status[1] & 1:
            send("XdndLeave", source, 0)
            return ""
        send("XdndDrop", source, 0, now)
        finished = wait_for("XdndFinished")
        return "accepted" if (finished[1] & 1 or finished[2]) else ""
    finally:
        x.XDestroyWindow(d, source)
        x.XCloseDisplay(d)
