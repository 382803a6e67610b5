"""rowquill.exe with Japanese names everywhere, as a Japanese Windows user
has them (C:\\Users\\山田\\Documents, a tool unpacked under
Desktop\\ツール): the program folder, the source's folder and name, the
target's folder and name. A golden source read and written from the
keyboard through the system's dialogs gives the golden bytes, the help file
beside the program opens, and the settings file stores both names in code
page 932, which the next start offers again.

A folder whose name has a character outside code page 932 (Korean, which
Windows allows) is read from and written to all the same; the settings file
cannot hold such a name and stores it empty, so the next start offers no
name (what docs/windows.md tells the user).
"""
import os
import shutil
import time
import unittest

import rowquill_testlib as lib
import shell_window as sw
import test_window_wine as ww

HELP_TITLE = "^Rowquill ヘルプ$"
CASE = "sjis_nul"  # a Shift-JIS source with Japanese texts


class JapaneseNamesUnderWine(ww.WineWindowCase):
    def setUp(self):
        super().setUp()
        # The program folder itself Japanese, as when unpacked into ツール.
        japanese = os.path.join(os.path.dirname(self.folder), "ツール 2")
        os.rename(self.folder, japanese)
        self.folder = japanese

    def help_page_text(self, pid):
        """Opens ヘルプ › Rowquill ヘルプ from the keyboard and returns the
        viewer's text, copied from its page."""
        key = ww.key
        main = lib.wait_for_window(ww.MAIN_TITLE, pid=pid)[0]
        ww.focus(main)
        key("F10")
        key("Right")
        key("Home")
        key("Return")
        viewer = lib.wait_for_window(HELP_TITLE, pid=pid, timeout=ww.HANG_GUARD)[0]
        ww.focus(viewer)
        # A click on the page's lower right corner (no link there) gives it
        # the focus, so that Ctrl+A and Ctrl+C copy the page.
        _, _, width, height = sw.geometry(viewer)
        lib.xdotool("mousemove", "--window", viewer, str(width - 40), str(height - 40), "click", "1")
        time.sleep(0.5)
        text = ww.box_text(select=("ctrl+a",))
        key("ctrl+w")
        lib.wait_gone(HELP_TITLE, pid=pid, timeout=ww.HANG_GUARD)
        return text or ""

    def test_japanese_and_korean_folders_read_write_help_and_settings(self):
        case = {c["case"]: c for c in lib.golden_cases()}[CASE]
        with open(os.path.join(lib.GOLDEN, CASE + ".twp"), "rb") as g:
            golden = g.read()
        # (name, source folder, source name, target folder, target name,
        #  whether code page 932 holds the names)
        cases = [
            ("Japanese", "データ 置き場", "原料データ.csv", "出力 先", "プロジェクト.twp", True),
            ("outside code page 932", "한국 폴더", "原料データ.csv", "한국 폴더", "결과.twp", False),
        ]
        for name, src_dir, src_name, out_dir, out_name, stored in cases:
            with self.subTest(case=name):
                self.end_leftovers()
                source = os.path.join(self.work, src_dir, src_name)
                out = os.path.join(self.work, out_dir, out_name)
                os.makedirs(os.path.dirname(source), exist_ok=True)
                os.makedirs(os.path.dirname(out), exist_ok=True)
                shutil.copy(os.path.join(lib.TEST_DATA, case["source"]), source)
                settings = os.path.join(self.folder, "Inkmere")
                if os.path.exists(settings):
                    os.remove(settings)

                p = self.start()
                main = self.main_window(p)
                self.golden_run(p.pid, main, case, out, source=source)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), golden)
                # The shipped guide, not the viewer's page for a file it
                # cannot open.
                page = self.help_page_text(p.pid)
                self.assertIn("Rowquill でできること", page)
                self.assertNotIn("ヘルプファイル Rowquill.hlp がプログラムと同じフォルダーにあり", page)
                ww.focus(main)
                sw.close_box(main)
                self.assertEqual(sw.wait_exit(p, timeout=ww.HANG_GUARD), 0)

                _, values = ww.read_settings(self.folder)
                if stored:
                    self.assertTrue(ww.same_windows_name(values.get("CurFile", ""), ww.windows_name(source)), values)
                    self.assertTrue(ww.same_windows_name(values.get("TwpFile", ""), ww.windows_name(out)), values)
                else:
                    self.assertEqual((values.get("CurFile"), values.get("TwpFile")), ("", ""))

                # The next start offers the stored name in the open dialog.
                p = self.start()
                main = self.main_window(p)
                self.assertEqual(self.offered_name(p.pid, main), src_name if stored else "")
                ww.focus(main)
                sw.close_box(main)
                self.assertEqual(sw.wait_exit(p, timeout=ww.HANG_GUARD), 0)


if __name__ == "__main__":
    unittest.main()
