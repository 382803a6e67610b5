"""The real program under X with today's source files: a UTF-8 file with LF
line ends read through the open dialog and generated (the project file holds
CP932 bytes), then a header-only file read after it, which is refused and
leaves the UTF-8 file loaded: twp作成 writes its project again."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rowquill_testlib as lib  # noqa: E402
from test_read_generate import (MainWindow, answer_file_dialog, generate, other_window, type_text,  # noqa: E402
                                wait_no_dialog)


def dismiss_box(pid, caption):
    """Waits for the message box with this caption and presses OK."""
    box = lib.wait_for_window("^" + caption + "$", pid=pid)[0]
    lib.xdotool("windowfocus", "--sync", box, check=False)
    time.sleep(0.2)
    lib.xdotool("key", "Return")
    lib.wait_gone("^" + caption + "$", pid=pid)


def main():
    with lib.window_run("rowquill-e2e-utf8-") as (proc, main_wid, work):
        source = os.path.join(lib.TEST_DATA, "utf8_lf.csv")
        out_path = os.path.join(work, "out.twp")
        header_only = os.path.join(work, "header.csv")
        with open(header_only, "wb") as f:
            f.write("名前,説明\n".encode("utf-8"))
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.5)
        w = MainWindow(main_wid)

        # UTF-8, LF only, no choice made: detected and converted.
        lib.xdotool("key", "space")  # the focus starts on the read button
        answer_file_dialog(proc.pid, main_wid, source)
        time.sleep(0.5)
        # (The table's cells carry the Japanese; the title stays short to type.)
        for (cx, cy), text in (((200, 366), "Guide"), ((200, 390), "(c) 2024 Rowquill"),
                               ((424, 366), "／")):
            w.click(cx, cy)
            type_text(text)
        written = generate(w, proc.pid, out_path)
        with open(os.path.join(lib.GOLDEN, "source_table.twp"), "rb") as f:
            expected = f.read().replace("\r\n表の手引き\r\n".encode("cp932"), b"\r\nGuide\r\n", 1)
        assert written == expected, f"project file differs:\n{written!r}\n{expected!r}"
        os.remove(out_path)

        # A header-only file: the read fails with the grid's error ...
        w.click(80, 20)  # OriginalCSV読み込み
        dialog = other_window(proc.pid, main_wid)
        lib.xdotool("windowfocus", "--sync", dialog, check=False)
        time.sleep(0.3)
        lib.xdotool("key", "--clearmodifiers", "ctrl+a")
        lib.xdotool("type", "--delay", "20", header_only)
        lib.xdotool("key", "Return")
        lib.wait_gone("^ヘルプ原料ファイル$", pid=proc.pid)
        dismiss_box(proc.pid, "Rowquill")
        wait_no_dialog(proc.pid, main_wid)
        # ... and leaves the file read before to generate from.
        again = generate(w, proc.pid, out_path)
        assert again == expected, f"project file after the failed read differs:\n{again!r}"

        w.click(414, 20)  # 中止
        assert proc.wait(timeout=20) == 0
        print("ok: UTF-8 source generated, and again after a failed read")


if __name__ == "__main__":
    sys.exit(main())
