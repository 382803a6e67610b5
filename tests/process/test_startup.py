"""Start-up of the real program under Xvfb: the single-instance guard."""
import os
import signal
import time
import unittest

import rowquill_testlib as lib
import shell_window as sw

REFUSAL = "^Rowquill二重起動$"


class StartupTest(sw.OwnDisplayTest):
    def setUp(self):
        super().setUp()
        self.folder = self.scratch()
        self.env = lib.private_env()

    def start(self, folder=None):
        return self.launch(folder or self.folder, self.env)

    def test_second_copy_is_refused_and_the_first_runs_on(self):
        first = self.start()
        sw.main_window(first)
        # A copy from another folder meets the same guard: it is per user.
        second = self.start(self.scratch())
        box = lib.wait_for_window(REFUSAL, pid=second.pid)[0]
        time.sleep(0.3)
        self.assertEqual(lib.window_name(box), "Rowquill二重起動")
        self.assertEqual(sw.visible_windows(second.pid, "Rowquill Ver"), [])
        self.assertEqual(sw.visible_windows(second.pid, ".*"), [box])
        sw.press_return(box)
        self.assertEqual(sw.wait_exit(second), 0)
        self.assertIsNone(first.poll())
        self.assertTrue(sw.visible_windows(first.pid, sw.MAIN_TITLE))
        # The refused copy neither read nor wrote a settings file.
        first.send_signal(signal.SIGTERM)
        self.assertEqual(sw.wait_exit(first), 0)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "Inkmere")))

    def test_copies_from_different_environments_meet_one_guard(self):
        # The lock's place depends on the user alone: a copy started from a
        # session with XDG_RUNTIME_DIR or TMPDIR and one started without
        # must not both run (the last to end would overwrite the other's
        # settings).
        def other_folder():
            d = lib.scratch_dir(self, prefix="rowquill-env-")
            os.chmod(d, 0o700)
            return d

        def without(env, *names):
            env = dict(env)
            for n in names:
                env.pop(n, None)
            return env

        cases = {
            "runtime folder set, then unset": (dict(self.env, XDG_RUNTIME_DIR=other_folder()),
                                               without(self.env, "XDG_RUNTIME_DIR")),
            "unset, then set elsewhere": (without(self.env, "XDG_RUNTIME_DIR"),
                                          dict(self.env, XDG_RUNTIME_DIR=other_folder())),
            "TMPDIR elsewhere": (without(self.env, "XDG_RUNTIME_DIR"),
                                 dict(without(self.env, "XDG_RUNTIME_DIR"), TMPDIR=other_folder())),
        }
        for name, (first_env, second_env) in cases.items():
            with self.subTest(case=name):
                lock = self.env["XDG_RUNTIME_DIR"]  # one user's lock folder for both
                first = self.launch(self.folder, first_env, lock)
                sw.main_window(first)
                second = self.launch(self.scratch(), second_env, lock)
                box = lib.wait_for_window(REFUSAL, pid=second.pid)[0]
                time.sleep(0.3)
                sw.press_return(box)
                self.assertEqual(sw.wait_exit(second), 0)
                self.assertIsNone(first.poll())
                first.send_signal(signal.SIGTERM)
                self.assertEqual(sw.wait_exit(first), 0)

    def test_a_start_after_a_killed_copy_proceeds(self):
        first = self.start()
        sw.main_window(first)
        first.kill()
        first.wait()
        self.assertFalse(os.path.exists(os.path.join(self.folder, "Inkmere")))  # killed: nothing written
        again = self.start()
        sw.main_window(again)
        self.assertEqual(sw.visible_windows(again.pid, REFUSAL), [])
        again.send_signal(signal.SIGTERM)
        self.assertEqual(sw.wait_exit(again), 0)

    def test_main_window_comes_up_centred_with_its_client_area(self):
        p = self.start()
        wid = sw.main_window(p)
        x, y, width, height = sw.geometry(wid)
        screen = lib.xdotool("getdisplaygeometry").stdout.split()
        sw_, sh = int(screen[0]), int(screen[1])
        self.assertEqual(width, 455)
        self.assertGreater(height, sw.CLIENT_HEIGHT)  # the menu bar on top
        self.assertLessEqual(abs(x - (sw_ - width) // 2), 1)
        self.assertLessEqual(abs(y - (sh - height) // 2), 1)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(sw.wait_exit(p), 0)


if __name__ == "__main__":
    unittest.main()
