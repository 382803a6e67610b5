"""The real window at 150 % and 200 % scale (144 and 192 DPI) on a
1920 x 1080 screen: the main window, the page preview, the About box and the help viewer lie inside
the screen, the preview beside the main window where it has room, and no control's text is
wider than its control, as the program reports it about its own widgets
(ROWQUILL_WIDGET_REPORT). The Windows build is checked the same way under
Wine at 96, 144 and 192 DPI (tests/windows/test_window_wine_dpi.py)."""
import os
import time
import unittest

import rowquill_testlib as lib
import widget_report

PREVIEW = "^ページのプレビュー$"
ABOUT = r"^Ver\.1\.00$"
HELP = "^Rowquill ヘルプ$"
LIMIT = 60  # hang guard for a window that never shows


def key(*names):
    lib.xdotool("key", "--clearmodifiers", *names)
    time.sleep(0.3)


def geometry(wid):
    out = lib.xdotool("getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def by_menu(pid, main, keys, title):
    lib.xdotool("windowfocus", "--sync", main, check=False)
    for k in keys:
        key(k)
    return lib.wait_for_window(title, pid=pid, timeout=LIMIT)[0]


class WindowAtHighDpi(unittest.TestCase):
    def test_windows_inside_preview_beside_texts_whole(self):
        xvfb = lib.start_xvfb("1920x1080x24")
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.terminate)
        screen = (0, 0) + tuple(int(v) for v in lib.xdotool("getdisplaygeometry").stdout.split())
        # (scale, whether the preview has room beside the main window: at
        # 200 % the screen is 960 x 540 device-independent pixels)
        for scale, beside in ((1.5, True), (2.0, False)):
            with self.subTest(scale=scale):
                report = os.path.join(lib.scratch_dir(self), "widgets.txt")
                env = {"QT_SCALE_FACTOR": str(scale), "ROWQUILL_WIDGET_REPORT": report}
                with lib.window_run("rowquill-dpi-", extra_env=env) as (proc, main, _):
                    preview = by_menu(proc.pid, main, ["F10", "Down", "Down", "Down", "Down", "Return"], PREVIEW)
                    about = by_menu(proc.pid, main, ["F10", "Right", "Up", "Return"], ABOUT)
                    widget_report.wait_for(report, "Ver.1.00", LIMIT)
                    places = {"main": geometry(main), "preview": geometry(preview), "about": geometry(about)}
                    lib.xdotool("windowfocus", "--sync", about, check=False)
                    key("Escape")
                    lib.wait_gone(ABOUT, pid=proc.pid, timeout=LIMIT)
                    places["help"] = geometry(by_menu(proc.pid, main, ["F10", "Right", "Home", "Return"], HELP))
                    windows, texts = widget_report.wait_for(report, "Rowquill ヘルプ", LIMIT)

                for name, rect in places.items():
                    self.assertTrue(widget_report.inside(rect, screen), f"{name} at {rect} is off the screen {screen}")
                if beside:
                    self.assertFalse(widget_report.overlap(places["preview"], places["main"]), places)
                self.assertLessEqual({"Rowquill Ver.1.00", "ページのプレビュー", "Ver.1.00", "Rowquill ヘルプ",
                                      "OriginalCSV1", "Help1"}, set(windows))
                self.assertTrue(any(t[1] == "Copyright" for t in texts), "the About box's copyright line is reported")
                self.assertEqual(widget_report.problems(windows, texts, scale), [])


if __name__ == "__main__":
    unittest.main()
