"""The real program under X: read a fixture through the open dialog, type the
three texts (Japanese included) into the edit boxes, generate through the save
dialog, and compare the written project file with its golden bytes.

Also checks that the progress bar is full after the run and opens the page
preview from the keyboard. Saves screenshots of the loaded grid, the window
after the run and the preview as docs/grid-loaded.png, docs/finished-run.png
and docs/page-preview.png when
ROWQUILL_SCREENSHOT_DIR names a folder (the repository's docs/ folder when
the picture is to be refreshed)."""
import os
import shutil
import subprocess
import sys
import time

import rowquill_testlib as lib

CLIENT_HEIGHT = 414  # the client area the layout was drawn for


def geometry(wid):
    out = lib.xdotool("getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class MainWindow:
    def __init__(self, wid):
        self.wid = wid
        self.x, self.y, self.width, self.height = geometry(wid)
        # Below the menu bar: the client area (the window is not yet resized).
        self.menu = self.height - CLIENT_HEIGHT

    def click(self, cx, cy):
        """Clicks the client-area point (cx, cy)."""
        lib.move_pointer(self.x + cx, self.y + self.menu + cy)
        lib.xdotool("click", "1")
        time.sleep(0.2)


def other_window(pid, main_wid, timeout=20.0):
    """A visible window of the program other than the main one (a dialog)."""
    end = time.time() + timeout
    while time.time() < end:
        r = lib.xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".", check=False)
        ids = [w for w in r.stdout.split() if w and w != main_wid]
        if ids:
            return ids[-1]
        time.sleep(0.1)
    raise AssertionError("no dialog appeared")


def wait_no_dialog(pid, main_wid, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        r = lib.xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", ".", check=False)
        if not [w for w in r.stdout.split() if w and w != main_wid]:
            return
        time.sleep(0.1)
    raise AssertionError("dialog still open")


def answer_file_dialog(pid, main_wid, path):
    dialog = other_window(pid, main_wid)
    lib.xdotool("windowfocus", "--sync", dialog, check=False)
    time.sleep(0.3)
    # The name box has the focus; replace whatever it holds.
    lib.xdotool("key", "--clearmodifiers", "ctrl+a")
    lib.xdotool("type", "--delay", "20", path)
    lib.xdotool("key", "Return")
    wait_no_dialog(pid, main_wid)


def generate(w, pid, out_path):
    """Clicks twp作成, names `out_path` in the save dialog and returns the
    bytes written there."""
    w.click(228, 20)  # twp作成
    answer_file_dialog(pid, w.wid, out_path)
    end = time.time() + 20
    while not os.path.exists(out_path) and time.time() < end:
        time.sleep(0.1)
    time.sleep(0.5)
    with open(out_path, "rb") as f:
        return f.read()


def box_text():
    """The focused box's whole text, copied through the clipboard."""
    lib.xdotool("key", "--clearmodifiers", "ctrl+a")
    lib.xdotool("key", "--clearmodifiers", "ctrl+c")
    time.sleep(0.1)
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, check=False)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


def type_text(text, attempts=4):
    """Types text into the focused box, one character at a time; characters
    outside the keymap are mapped to a spare key code by xdotool, and the
    box's text is read back until it arrived whole."""
    lib.type_checked(text, box_text, attempts=attempts)


def pixels(png):
    """(width, height, bytes) of an image, through ImageMagick's PPM output."""
    ppm = subprocess.run(["convert", png, "ppm:-"], check=True, capture_output=True).stdout
    parts = ppm.split(maxsplit=4)
    assert parts[0] == b"P6" and parts[3] == b"255"
    return int(parts[1]), int(parts[2]), parts[4]


def count_colour(png, box, rgb, tolerance=40):
    width, _, data = pixels(png)
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = 3 * (y * width + x)
            if all(abs(data[i + k] - rgb[k]) <= tolerance for k in range(3)):
                n += 1
    return n


def white_share(png, box):
    width, _, data = pixels(png)
    x0, y0, x1, y1 = box
    white = sum(1 for y in range(y0, y1) for x in range(x0, x1)
                if min(data[3 * (y * width + x) + k] for k in range(3)) >= 250)
    return white / ((x1 - x0) * (y1 - y0))


def grey_share(png, box):
    """Share of the button-face grey (an empty bar's groove)."""
    width, _, data = pixels(png)
    x0, y0, x1, y1 = box
    grey = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            px = data[3 * (y * width + x):3 * (y * width + x) + 3]
            if max(px) - min(px) <= 12 and 180 <= px[0] < 250:
                grey += 1
    return grey / ((x1 - x0) * (y1 - y0))


def main():
    with lib.window_run("rowquill-e2e-") as (proc, main_wid, work):
        source = os.path.join(lib.TEST_DATA, "sjis_nul.csv")
        expected_path = os.path.join(lib.GOLDEN, "sjis_nul.twp")
        out_path = os.path.join(work, "out.twp")
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.5)
        w = MainWindow(main_wid)

        # The focus starts on the read button: Space presses it.
        lib.xdotool("key", "space")
        answer_file_dialog(proc.pid, main_wid, source)
        time.sleep(0.5)

        shot = os.path.join(work, "loaded.png")
        lib.screenshot(shot, main_wid)
        shots = os.environ.get("ROWQUILL_SCREENSHOT_DIR")
        if shots:
            shutil.copy(shot, os.path.join(shots, "grid-loaded.png"))
        # The file's name is shown in maroon on the label button at (8, 32).
        maroon = count_colour(shot, (8, w.menu + 32, 153, w.menu + 49), (128, 0, 0))
        assert maroon > 20, f"file name label not shown ({maroon} maroon pixels)"
        # The header line is the fixed row (button face, grid at y = 50),
        # the first data line an ordinary row below it (window colour).
        fixed_row = white_share(shot, (130, w.menu + 54, 300, w.menu + 72))
        data_row = white_share(shot, (130, w.menu + 78, 300, w.menu + 90))
        assert fixed_row < 0.3 and data_row > 0.5, f"grid rows look wrong: {fixed_row:.2f} {data_row:.2f}"

        for (cx, cy), text in (((200, 366), "ヘルプ表示"), ((200, 390), "著作権表示 2024"),
                               ((424, 366), "／")):
            w.click(cx, cy)
            type_text(text)

        written = generate(w, proc.pid, out_path)
        with open(expected_path, "rb") as f:
            expected = f.read()
        assert written == expected, f"project file differs:\n{written!r}\n{expected!r}"

        # The finished run: the progress bar (16, 403, 428 x 9) is full.
        time.sleep(0.3)
        done = os.path.join(work, "finished.png")
        lib.screenshot(done, main_wid)
        bar = (18, w.menu + 405, 442, w.menu + 410)
        filled = 1.0 - white_share(done, bar) - grey_share(done, bar)
        assert filled > 0.9, f"progress bar not full after the run ({filled:.2f})"

        # The page preview of the current row, opened from the keyboard:
        # F10, then the fourth item of ファイル (after 文字コード).
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.3)
        lib.xdotool("key", "F10")
        time.sleep(0.3)
        for k in ("Down", "Down", "Down", "Down"):
            lib.xdotool("key", k)
            time.sleep(0.2)
        assert proc.poll() is None, "the menu keys ended the program"
        lib.xdotool("key", "Return")
        preview = lib.wait_for_window(r"^ページのプレビュー$", pid=proc.pid)[0]
        time.sleep(0.5)
        preview_shot = os.path.join(work, "preview.png")
        lib.screenshot(preview_shot, preview)
        pw, ph, _ = pixels(preview_shot)
        # As large as it opens, or made narrower to fit beside the window
        # (which stands in the middle of the screen).
        assert 240 <= pw <= 560 and 300 <= ph <= 420, f"preview is {pw} x {ph}"
        # Beside the window, not over it, and whole on the screen.
        px, py, _, _ = geometry(preview)
        sw, sh = (int(v) for v in lib.xdotool("getdisplaygeometry").stdout.split())
        assert 0 <= px and px + pw <= sw and 0 <= py and py + ph <= sh, \
            f"preview at {px},{py} {pw} x {ph} leaves the {sw} x {sh} screen"
        mx, my, mw, mh = geometry(main_wid)
        assert px + pw <= mx or px >= mx + mw or py + ph <= my or py >= my + mh, \
            f"preview at {px},{py} {pw} x {ph} covers the window at {mx},{my} {mw} x {mh}"
        if shots:
            shutil.copy(done, os.path.join(shots, "finished-run.png"))
            shutil.copy(preview_shot, os.path.join(shots, "page-preview.png"))

        w.click(414, 20)  # 中止: closes the program
        assert proc.wait(timeout=20) == 0
        print("ok: read, typed and generated through the real window")


if __name__ == "__main__":
    sys.exit(main())
