"""The settings file of the real program: written once at the end of every
run however the window is closed, and an error box when it cannot be; in
the user's configuration folder when the program folder is read-only."""
import os
import signal
import time
import unittest

import rowquill_testlib as lib
import shell_window as sw

FRESH = b"[TWPsub]\r\nCurFile=\r\nTwpFile=\r\n"


def close_by_exit_button(proc, wid):
    sw.click(*sw.client_point(wid, 377 + 37, 8 + 12))


def close_by_menu(proc, wid):
    sw.click(*sw.menu_bar_point(wid, 25))  # "ファイル"
    time.sleep(0.4)
    sw.key("Up", "Return")  # the last item, "終了"


def close_by_close_box(proc, wid):
    sw.close_box(wid)


def sigterm_with_the_open_dialog_up(proc, wid):
    sw.click(*sw.client_point(wid, 8 + 72, 8 + 12))  # OriginalCSVReadBtn
    lib.wait_for_window("^ヘルプ原料ファイル$", pid=proc.pid)
    proc.send_signal(signal.SIGTERM)


def by_signal(sig):
    return lambda proc, wid: proc.send_signal(sig)


class SettingsFileTest(sw.OwnDisplayTest):
    def run_program(self, folder, env=None):
        p = self.launch(folder, env or lib.private_env())
        return p, sw.main_window(p)

    def test_every_way_of_closing_writes_the_file(self):
        ways = {
            "exit button": close_by_exit_button,
            "exit menu item": close_by_menu,
            "close box": close_by_close_box,
            "SIGTERM": by_signal(signal.SIGTERM),
            "SIGHUP": by_signal(signal.SIGHUP),
            "SIGINT": by_signal(signal.SIGINT),
            "SIGTERM during a dialog": sigterm_with_the_open_dialog_up,
        }
        for name, close in ways.items():
            with self.subTest(way=name):
                folder = self.scratch()
                proc, wid = self.run_program(folder)
                self.assertFalse(os.path.exists(os.path.join(folder, "Inkmere")))
                close(proc, wid)
                self.assertEqual(sw.wait_exit(proc), 0)
                with open(os.path.join(folder, "Inkmere"), "rb") as f:
                    self.assertEqual(f.read(), FRESH)

    def test_names_and_other_lines_survive_a_run(self):
        folder = self.scratch()
        before = ("; kept\r\n[Other]\r\nA=1\r\n[TWPsub]\r\nCurFile=/home/利用者/表.csv\r\n"
                  "Extra=x\r\nTwpFile=/tmp/出力.twp\r\n").encode()
        path = os.path.join(folder, "Inkmere")
        with open(path, "wb") as f:
            f.write(before)
        os.chmod(path, 0o640)
        proc, wid = self.run_program(folder)
        close_by_exit_button(proc, wid)
        self.assertEqual(sw.wait_exit(proc), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)

    def test_stored_bytes_come_back_unchanged(self):
        # Names are bytes: neither a name that is not UTF-8 nor a value cut
        # at 2047 bytes inside a character may come back altered.
        long_value = b"/" + b"a" * 2044 + "表".encode() + b".csv"  # the cut falls inside "表"
        cases = {
            "Latin-1 name": (b"/home/u/caf\xe9.csv", b"/home/u/caf\xe9.csv"),
            "Shift-JIS name": (b"/tmp/\x95\x5c.twp", b"/tmp/\x95\x5c.twp"),
            "lone continuation byte": (b"/tmp/\x80x", b"/tmp/\x80x"),
            "2047-byte cut inside a character": (long_value, long_value[:2047]),
        }
        for name, (stored, kept) in cases.items():
            with self.subTest(case=name):
                folder = self.scratch()
                path = os.path.join(folder, "Inkmere")
                with open(path, "wb") as f:
                    f.write(b"[TWPsub]\r\nCurFile=" + stored + b"\r\nTwpFile=" + stored + b"\r\n")
                proc, wid = self.run_program(folder)
                close_by_exit_button(proc, wid)
                self.assertEqual(sw.wait_exit(proc), 0)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"[TWPsub]\r\nCurFile=" + kept + b"\r\nTwpFile=" + kept + b"\r\n")

    def test_unwritable_file_is_reported_once_and_the_run_ends_normally(self):
        folder = self.scratch()
        # A folder where the file should be fails for every user, root too.
        os.mkdir(os.path.join(folder, "Inkmere"))
        env = lib.private_env()
        proc, wid = self.run_program(folder, env)
        close_by_exit_button(proc, wid)
        box = lib.wait_for_window("^Rowquill$", pid=proc.pid)[0]
        # Still in its exit processing: another copy is refused.
        other = sw.start(self.scratch(), env)
        self.procs.append(other)
        refusal = lib.wait_for_window("^Rowquill二重起動$", pid=other.pid)[0]
        time.sleep(0.3)
        sw.press_return(refusal)
        self.assertEqual(sw.wait_exit(other), 0)
        self.assertIsNone(proc.poll())
        time.sleep(0.2)
        sw.press_return(box)
        self.assertEqual(sw.wait_exit(proc), 0)  # a second box would keep it running
        self.assertTrue(os.path.isdir(os.path.join(folder, "Inkmere")))
        leftovers = [n for n in os.listdir(folder) if n.startswith("Inkmere") and n != "Inkmere"]
        self.assertEqual(leftovers, [])

    def read_only_folder(self):
        """A program folder made read-only by its mode, which holds for root
        too (CI runs as root). Its output log is made beforehand."""
        folder = self.scratch()
        open(os.path.join(folder, "output.log"), "ab").close()
        os.chmod(folder, 0o555)
        return folder

    def test_read_only_program_folder_keeps_the_file_in_the_users_config_folder(self):
        folder = self.read_only_folder()
        config = lib.scratch_dir(self, prefix="rowquill-config-")
        env = lib.private_env()
        env["XDG_CONFIG_HOME"] = config
        path = os.path.join(config, "rowquill", "Inkmere")

        # First run: the folders are made, the file written there.
        proc, wid = self.run_program(folder, env)
        close_by_exit_button(proc, wid)
        self.assertEqual(sw.wait_exit(proc), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), FRESH)
        self.assertEqual(os.stat(os.path.dirname(path)).st_mode & 0o777, 0o700)
        self.assertEqual(sorted(os.listdir(folder)), ["Rowquill.hlp", "output.log", "rowquill"])

        # Next run: the names stored there are read and written back.
        names = "[TWPsub]\r\nCurFile=/home/利用者/表.csv\r\nTwpFile=/tmp/出力.twp\r\n".encode()
        with open(path, "wb") as f:
            f.write(names)
        proc, wid = self.run_program(folder, env)
        close_by_exit_button(proc, wid)
        self.assertEqual(sw.wait_exit(proc), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), names)
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["Inkmere"])

    def test_read_only_folder_with_a_file_already_there_uses_that_file(self):
        # The names the file holds come back unchanged: the file would get the
        # bytes it has, so it is left alone and nothing is refused. Stored with
        # a blank after "=", the same names would be written in other bytes:
        # the folder is read-only (for root too), the replacement cannot be
        # made there, and the box says so.
        for stored, refused in ((b"CurFile=/a.csv\r\nTwpFile=/b.twp\r\n", False),
                                (b"CurFile= /a.csv\r\nTwpFile=/b.twp\r\n", True)):
            with self.subTest(refused=refused):
                folder = self.scratch()
                path = os.path.join(folder, "Inkmere")
                with open(path, "wb") as f:
                    f.write(b"[TWPsub]\r\n" + stored)
                open(os.path.join(folder, "output.log"), "ab").close()
                os.chmod(folder, 0o555)
                config = lib.scratch_dir(self, prefix="rowquill-config-")
                env = lib.private_env()
                env["XDG_CONFIG_HOME"] = config
                proc, wid = self.run_program(folder, env)
                close_by_exit_button(proc, wid)
                if refused:
                    box = lib.wait_for_window("^Rowquill$", pid=proc.pid)[0]
                    time.sleep(0.2)
                    sw.press_return(box)
                self.assertEqual(sw.wait_exit(proc), 0)  # an unexpected box would keep it running
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"[TWPsub]\r\n" + stored)
                self.assertEqual(os.listdir(config), [])  # nothing went to the config folder

    def test_when_the_config_folder_cannot_be_made_either_the_box_says_so_once(self):
        folder = self.read_only_folder()
        blocker = os.path.join(lib.scratch_dir(self, prefix="rowquill-config-"), "a file")
        open(blocker, "wb").close()
        env = lib.private_env()
        env["XDG_CONFIG_HOME"] = blocker  # a file where the folder should be
        proc, wid = self.run_program(folder, env)
        close_by_exit_button(proc, wid)
        box = lib.wait_for_window("^Rowquill$", pid=proc.pid)[0]
        time.sleep(0.2)
        sw.press_return(box)
        self.assertEqual(sw.wait_exit(proc), 0)  # a second box would keep it running
        self.assertTrue(os.path.isfile(blocker))
        self.assertEqual(sorted(os.listdir(folder)), ["Rowquill.hlp", "output.log", "rowquill"])


if __name__ == "__main__":
    unittest.main()
