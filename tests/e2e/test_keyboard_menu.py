"""The real window driven by the keyboard alone: F10 opens the menu bar,
the About box is reached with the arrow keys and closed again; a lone Alt
reaches the help viewer, which Ctrl+W closes; F10 reaches 終了, which ends
the program."""
import sys
import time

import rowquill_testlib as lib

def key(*names):
    lib.xdotool("key", "--clearmodifiers", *names)
    time.sleep(0.3)


def popup_count(pid, main_wid):
    """Visible windows of the program besides the main window (menus, boxes)."""
    r = lib.xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", "", check=False)
    return len([w for w in r.stdout.split() if w and w != main_wid])


def wait_until(predicate, what, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError(what)


def main():
    with lib.window_run("rowquill-keys-") as (proc, main_wid, _):
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.5)

        # F10: the ファイル menu drops down. Right: the ヘルプ menu; Up wraps
        # to its last item, About; Return opens the box.
        key("F10")
        wait_until(lambda: popup_count(proc.pid, main_wid) > 0, "F10 opened no menu")
        key("Right")
        key("Up")
        key("Return")
        about = lib.wait_for_window(r"^Ver\.1\.00$", pid=proc.pid)[0]
        lib.xdotool("windowfocus", "--sync", about, check=False)
        time.sleep(0.3)
        key("Escape")
        lib.wait_gone(r"^Ver\.1\.00$", pid=proc.pid)
        assert proc.poll() is None, "the program ended with the About box"

        # A lone Alt puts the menu bar in keyboard mode; Down opens ファイル,
        # Right moves to ヘルプ, whose first item is the help command.
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.3)
        key("alt")
        key("Down")
        wait_until(lambda: popup_count(proc.pid, main_wid) > 0, "Alt and Down opened no menu")
        key("Right")
        key("Home")
        key("Return")
        viewer = lib.wait_for_window(r"^Rowquill ヘルプ$", pid=proc.pid)[0]
        lib.xdotool("windowfocus", "--sync", viewer, check=False)
        time.sleep(0.3)
        key("ctrl+w")
        lib.wait_gone(r"^Rowquill ヘルプ$", pid=proc.pid)

        # F10, then Up to the last item of ファイル, 終了.
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.3)
        key("F10")
        key("Up")
        key("Return")
        assert proc.wait(timeout=20) == 0
    print("ok: menu, About box and help reached and closed from the keyboard")


if __name__ == "__main__":
    sys.exit(main())
