"""The program's report about its own windows (ROWQUILL_WIDGET_REPORT, see
src/ui/WidgetReport.h), read and checked the same way on Linux and under
Wine."""
import os
import time


def read(path):
    """Windows by title: (frame, screen area, device pixel ratio), places in
    device-independent pixels; and the text lines: (window, object name,
    class, width needed, width available, text)."""
    windows, texts = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            kind, *fields = line.split("\t")
            if kind == "window":
                title, *numbers = fields
                values = [float(n) for n in numbers]
                windows[title] = (tuple(int(v) for v in values[0:4]), tuple(int(v) for v in values[4:8]),
                                  values[8])
            elif kind == "text":
                window, name, cls, needed, available, text = fields
                texts.append((window, name, cls, int(needed), int(available), text))
    return windows, texts


def wait_for(path, title, timeout):
    """The report once it holds the window `title` (shown and placed)."""
    end = time.time() + timeout
    while True:
        if os.path.exists(path):
            windows, texts = read(path)
            if title in windows:
                return windows, texts
        if time.time() > end:
            raise AssertionError(f"the program reported no window {title!r} within {timeout}s")
        time.sleep(0.3)


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def problems(windows, texts, ratio):
    """What is wrong in a report taken at `ratio` device pixels per
    device-independent pixel: a window off its screen's available part, a
    text wider than its control."""
    found = []
    for title, (frame, area, seen) in windows.items():
        if abs(seen - ratio) > 0.01:
            found.append(f"{title}: device pixel ratio {seen}, not {ratio}")
        if not inside(frame, area):
            found.append(f"{title}: frame {frame} not inside the screen's available part {area}")
    # A text's advance ends with its last glyph's side bearing, which is
    # blank: the window keeps its labels' sizes when a face needs one pixel
    # more (a rounding pixel), so one pixel short is not a clipped text.
    for window, name, cls, needed, available, text in texts:
        if needed > available + 1:
            found.append(f"{window} / {name} ({cls}): {text!r} needs {needed} px, has {available}")
    return found
