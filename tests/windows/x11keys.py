"""Puts characters on spare key codes of an X display's keyboard map before
they are typed into a program under Wine.

xdotool types a character missing from the map by binding it to a spare key
code for the one key press and unbinding it again at once. Wine rereads the
map when it learns of a change (MappingNotify), but only after the key
events already queued: every such character after the first comes out as
the first one, and keys pressed later are misread. With the characters of a
text on key codes of their own, and time for Wine to reread the map, xdotool
finds each of them in the map and changes nothing while typing. Wine gives
only a limited number of extra key codes a key of its own, so a text's
characters are bound just before it is typed, on the same few key codes.
"""
import ctypes
import ctypes.util
import os


def _x11():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x


def keysym(ch):
    """The X keysym of a character: Latin-1 ones are their code, the others
    the Unicode keysym 0x01000000 + code point."""
    code = ord(ch)
    return code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x01000000 + code


_spare = None  # the key codes that had no keysym at the first call

# Wine gives this many extra key codes a key of its own (an eighth
# character of a name came out as a lost key press).
WINE_KEYS = 6


def pieces(text, per=WINE_KEYS):
    """`text` cut into pieces, each with at most `per` characters outside
    ASCII, to be bound and typed one piece after another."""
    out, piece, seen = [], "", set()
    for ch in text:
        if ord(ch) > 0x7E and ch not in seen and len(seen) == per:
            out.append(piece)
            piece, seen = "", set()
        if ord(ch) > 0x7E:
            seen.add(ch)
        piece += ch
    return out + [piece] if piece else out


def map_characters(chars):
    """Binds every character of `chars` that the map lacks to one of the
    key codes that had no keysym at the first call (display in DISPLAY).
    Returns whether the map changed."""
    global _spare
    x = _x11()
    d = x.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert d, "cannot open the display"
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        x.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        table = x.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per))
        rows = [[table[i * per.value + j] for j in range(per.value)] for i in range(count)]
        x.XFree(table)
        if _spare is None:
            # The lowest key code (8) is left alone: Wine takes it for no key.
            _spare = [low.value + i for i, row in enumerate(rows) if not any(row) and low.value + i > 8]
        spare = set(_spare)
        present = {s for i, row in enumerate(rows) if low.value + i not in spare for s in row if s}
        wanted = [keysym(ch) for ch in dict.fromkeys(chars) if keysym(ch) not in present and not ch.isspace()]
        assert len(wanted) <= len(_spare), f"{len(wanted)} characters, {len(_spare)} spare key codes"
        current = {low.value + i: row[0] for i, row in enumerate(rows)}
        changed = False
        for code, sym in zip(_spare, wanted):
            if current.get(code) != sym:
                syms = (ctypes.c_ulong * 1)(sym)
                x.XChangeKeyboardMapping(d, code, 1, syms, 1)
                changed = True
        x.XSync(d, 0)
        return changed
    finally:
        x.XCloseDisplay(d)
