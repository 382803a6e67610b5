"""rowquill.exe at 96, 144 and 192 DPI under Wine (the system's LogPixels,
as Windows' display scaling of 100, 150 and 200 %), on a 1920 x 1080
screen, the most common one scaled so:

- every top-level window the program opens (the main window, the page
  preview, the About box, the help viewer) lies inside the screen, seen
  from the X server in device pixels and from the program in
  device-independent pixels;
- the page preview lies beside the main window, not over it, where the
  screen has room for it there (at 96 and 144 DPI);
- no control's text is wider than the room its control gives it, as the
  program reports it about its own widgets (ROWQUILL_WIDGET_REPORT, see
  src/ui/WidgetReport.h).

Screenshots of the screen with the main window, the preview and the About
box go to ROWQUILL_SCREENSHOT_DIR as windows-dpi-<dpi>.png.
"""
import os
import shutil
import subprocess
import time
import unittest

import rowquill_testlib as lib
import shell_window as sw
import test_window_wine as ww
import widget_report

PREVIEW_TITLE = "^ページのプレビュー$"
ABOUT_TITLE = r"^Ver\.1\.00$"
HELP_TITLE = "^Rowquill ヘルプ$"


class WindowAtDpi(ww.WineWindowCase):
    SCREEN = "1920x1080x24"

    def set_dpi(self, dpi):
        """The system's DPI, read by each Wine process as it starts: the
        server and its desktop go and come back on this display."""
        r = self.wine.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(dpi), "/f"], timeout=ww.HANG_GUARD)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.wine.stop()
        subprocess.run(["wineserver", "-p"], env=self.wine.env, check=False, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tearDown(self):
        super().tearDown()
        self.set_dpi(96)

    def open_by_menu(self, pid, main, keys, title):
        ww.focus(main)
        for k in keys:
            ww.key(k)
        wid = lib.wait_for_window(title, pid=pid, timeout=ww.HANG_GUARD)[0]
        time.sleep(1.0)
        return wid

    def test_windows_inside_the_screen_preview_beside_and_texts_whole(self):
        screen = tuple(int(v) for v in lib.xdotool("getdisplaygeometry").stdout.split())
        area = (0, 0) + screen
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                self.set_dpi(dpi)
                report = os.path.join(self.work, f"widgets-{dpi}.txt")
                p = self.start(env={"ROWQUILL_WIDGET_REPORT": ww.windows_name(report)})
                main = self.main_window(p)
                preview = self.open_by_menu(p.pid, main, ["F10", "Down", "Down", "Down", "Down", "Return"],
                                            PREVIEW_TITLE)
                about = self.open_by_menu(p.pid, main, ["F10", "Right", "Up", "Return"], ABOUT_TITLE)
                widget_report.wait_for(report, "Ver.1.00", ww.HANG_GUARD)
                shot = os.path.join(self.work, f"windows-dpi-{dpi}.png")
                lib.screenshot(shot)
                if ww.SHOTS:
                    shutil.copy(shot, ww.SHOTS)
                places = {"main": sw.geometry(main), "preview": sw.geometry(preview), "about": sw.geometry(about)}
                ww.focus(about)
                ww.key("Escape")
                lib.wait_gone(ABOUT_TITLE, pid=p.pid, timeout=ww.HANG_GUARD)
                viewer = self.open_by_menu(p.pid, main, ["F10", "Right", "Home", "Return"], HELP_TITLE)
                places["help"] = sw.geometry(viewer)
                windows, texts = widget_report.wait_for(report, "Rowquill ヘルプ", ww.HANG_GUARD)

                for name, rect in places.items():
                    self.assertTrue(widget_report.inside(rect, area),
                                    f"{name} at {rect} is not inside the screen {screen}")
                # At 192 DPI the screen is 960 x 540 device-independent
                # pixels: beside the main window is less than the preview's
                # least width, and it goes over the window, clear of its
                # buttons.
                if dpi <= 144:
                    self.assertFalse(widget_report.overlap(places["preview"], places["main"]),
                                     f"the preview {places['preview']} covers the main window {places['main']}")
                self.assertEqual(widget_report.problems(windows, texts, dpi / 96), [])

                ww.focus(viewer)
                ww.key("ctrl+w")
                ww.focus(main)
                sw.close_box(main)
                self.assertEqual(sw.wait_exit(p, timeout=ww.HANG_GUARD), 0)


if __name__ == "__main__":
    unittest.main()
