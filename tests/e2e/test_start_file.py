"""`rowquill FILE`, as a file manager's "Open with" starts it: the file is
read as if chosen in the open dialog (twp作成 writes the golden project, the
settings file stores the file's absolute name); a missing file gives the
read's own error box; more than one argument or an option gives one box and
an empty window; a second copy given a file is refused as always."""
import contextlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rowquill_testlib as lib  # noqa: E402
from test_read_generate import MainWindow, generate, type_text  # noqa: E402


@contextlib.contextmanager
def started(args, work, folder, env):
    """rowquill with `args`, started in `work` from the program folder."""
    with lib.running([os.path.join(folder, "rowquill"), *args], env, work) as proc:
        main_wid = lib.wait_for_window(lib.MAIN_TITLE, pid=proc.pid)[0]
        yield proc, main_wid


def dismiss_box(pid, caption="Rowquill"):
    box = lib.wait_for_window("^" + caption + "$", pid=pid)[0]
    lib.xdotool("windowfocus", "--sync", box, check=False)
    time.sleep(0.2)
    lib.xdotool("key", "Return")
    lib.wait_gone("^" + caption + "$", pid=pid)


def close(proc, w):
    w.click(414, 20)  # 中止
    assert proc.wait(timeout=20) == 0


def settings(folder):
    path = os.path.join(folder, "Inkmere")
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def main():
    xvfb = lib.ensure_display()
    folder = lib.scratch_program_folder()
    work = lib.scratch_dir(prefix="rowquill-e2e-start-")
    try:
        env = lib.private_env()
        # A relative name, taken from the folder the program starts in.
        shutil.copy(os.path.join(lib.TEST_DATA, "sjis_nul.csv"), os.path.join(work, "原料.csv"))
        source = os.path.join(work, "原料.csv")

        with started(["原料.csv"], work, folder, env) as (proc, main_wid):
            lib.xdotool("windowfocus", "--sync", main_wid, check=False)
            time.sleep(0.5)
            w = MainWindow(main_wid)
            for (cx, cy), text in (((200, 366), "ヘルプ表示"), ((200, 390), "著作権表示 2024"),
                                   ((424, 366), "／")):
                w.click(cx, cy)
                type_text(text)
            # A second copy given another file is refused as always; the
            # first is not handed the file (its project stays the golden one).
            other = os.path.join(lib.TEST_DATA, "apple.csv")
            with lib.running([os.path.join(folder, "rowquill"), other], env, work) as second:
                dismiss_box(second.pid, "Rowquill二重起動")
                assert second.wait(timeout=20) == 0
            written = generate(w, proc.pid, os.path.join(work, "out.twp"))
            with open(os.path.join(lib.GOLDEN, "sjis_nul.twp"), "rb") as f:
                assert written == f.read(), "the file given at start was not read as the dialog reads it"
            close(proc, w)
        stored = settings(folder)
        assert b"CurFile=" + source.encode() + b"\r\n" in stored, f"settings: {stored!r}"
        print("ok: the file given at start is read and remembered")

        # A file that is not there: the read's error box, then a usable
        # window; as after a dialog's choice that failed to read, the dialog
        # (and so the settings file) keeps the name.
        with started(["nothing.csv"], work, folder, env) as (proc, main_wid):
            dismiss_box(proc.pid)
            close(proc, MainWindow(main_wid))
        stored = settings(folder)
        missing = os.path.join(work, "nothing.csv").encode()
        assert b"CurFile=" + missing + b"\r\n" in stored, f"settings: {stored!r}"
        print("ok: a missing file gives the read's error box")

        # Refused: more than one file, an option. One box each, nothing read.
        for args in (["原料.csv", "原料.csv"], ["--help"], ["-"]):
            with started(args, work, folder, env) as (proc, main_wid):
                dismiss_box(proc.pid)
                assert proc.poll() is None, f"{args}: the program ended after the box"
                close(proc, MainWindow(main_wid))
            print(f"ok: {args} refused with a box")
        assert settings(folder) == stored, "a refused start changed the settings"
    finally:
        lib.remove_tree(folder)
        lib.remove_tree(work)
        if xvfb is not None:
            xvfb.terminate()


if __name__ == "__main__":
    sys.exit(main())
