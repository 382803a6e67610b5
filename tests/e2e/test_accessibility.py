"""The real program as a screen reader sees it. Started on X with Qt's AT-SPI
bridge on, in a D-Bus session of the test's own, its accessible tree is
walked through AT-SPI: each control must be there with its role and its name
(the visible Japanese text that names it), each edit box labelled by its
label, the menus with their items. After a read the radio groups offer the
header's fields as radio buttons, one of each group checked, the grid holds
the rows and the file's name is shown; after a generation the progress
bar's value is its maximum."""
import os
import subprocess
import sys
import time

import rowquill_testlib as lib

# The tree appears some time after the window; a slow machine is not a
# failure.
TIMEOUT = 90.0


def in_private_session():
    """Runs this test again inside a D-Bus session of its own (the AT-SPI
    bus is started through it), with a runtime folder of its own for the
    buses' sockets. Returns only in that second run."""
    if os.environ.get("ROWQUILL_A11Y_SESSION") == "1":
        return
    runtime = lib.scratch_dir(prefix="rowquill-a11y-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, ROWQUILL_A11Y_SESSION="1", XDG_RUNTIME_DIR=runtime)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    # The bindings come from the system's packages: its own Python has them
    # where the one running the tests may not.
    python = sys.executable
    if subprocess.run([python, "-c", "import pyatspi"], capture_output=True, check=False).returncode != 0:
        python = "/usr/bin/python3"
    try:
        code = subprocess.run(["dbus-run-session", "--", python, os.path.abspath(__file__)],
                              env=env, check=False).returncode
    finally:
        lib.remove_tree(runtime)
    sys.exit(code)


def poll(what, probe, timeout=TIMEOUT):
    """probe()'s first true answer, asked again until `timeout` passes."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            got = probe()
            if got:
                return got
        except Exception as e:  # the tree changes under the walk
            last = e
        time.sleep(0.2)
    raise AssertionError(f"{what} did not come within {timeout:.0f}s (last error: {last!r})")


def walk(node, depth=0):
    """Every node below `node`, itself first, as (node, depth)."""
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name):
    """The nodes of `role` named `name` below root."""
    return [n for n, _ in walk(root) if n.getRole() == role and n.name == name]


def the_one(root, role, name):
    found = find(root, role, name)
    assert len(found) == 1, f"{len(found)} nodes of role {role} named {name!r}"
    return found[0]


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def main():
    in_private_session()
    global pyatspi
    import pyatspi  # noqa: E402 (only inside the private session)
    import test_read_generate as flow

    with lib.window_run("rowquill-a11y-e2e-", {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}) as (proc, main_wid, work):
        source = os.path.join(lib.TEST_DATA, "sjis_nul.csv")
        with open(source, "rb") as f:
            header = f.read().split(b"\r\n", 1)[0].decode("cp932").split(",")

        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == proc.pid:
                    return app
            return None

        app = poll("the program's accessible application", application)
        frame = poll("the main window's frame",
                     lambda: find(app, pyatspi.ROLE_FRAME, "Rowquill Ver.1.00"))[0]
        # The whole tree is there once its last control is.
        poll("the progress bar", lambda: [n for n, _ in walk(frame) if n.getRole() == pyatspi.ROLE_PROGRESS_BAR])

        controls = [
            (pyatspi.ROLE_PUSH_BUTTON, "OriginalCSV読み込み"),
            (pyatspi.ROLE_PUSH_BUTTON, "twp作成"),
            (pyatspi.ROLE_PUSH_BUTTON, "中止"),
            (pyatspi.ROLE_TABLE, "ヘルプ原料ファイル"),
            (pyatspi.ROLE_PROGRESS_BAR, "進行状況"),
            (pyatspi.ROLE_MENU_BAR, ""),
            (pyatspi.ROLE_LABEL, "タイトル表示"),
            (pyatspi.ROLE_LABEL, "著作権表示"),
            (pyatspi.ROLE_LABEL, "強制改行文字"),
        ]
        for role, name in controls:
            the_one(frame, role, name)

        # The edit boxes: named by their labels and labelled by them.
        for name in ("タイトル表示", "著作権表示", "強制改行文字"):
            box = the_one(frame, pyatspi.ROLE_TEXT, name)
            assert box.getState().contains(pyatspi.STATE_EDITABLE), f"{name}: not editable"
            assert labelled_by(box) == [name], f"{name}: labelled by {labelled_by(box)}"

        # The radio groups: a grouping and a list, both named by the caption;
        # no items before a read.
        groups = ("タイトル項目", "説明項目", "キーワード項目")
        for name in groups:
            group = the_one(frame, pyatspi.ROLE_PANEL, name)
            items = the_one(group, pyatspi.ROLE_LIST, name)
            assert items.childCount == 0, f"{name}: {items.childCount} items before a read"

        # The menus and their items, by their texts.
        bar = the_one(frame, pyatspi.ROLE_MENU_BAR, "")
        for menu, items in (("ファイル", ("OriginalCSV読み込み", "文字コード", "twp作成", "ページのプレビュー", "終了")),
                            ("ヘルプ", ("Rowquill\u3000ヘルプ", "About"))):
            top = poll(f"the menu {menu}", lambda: [n for n, _ in walk(bar) if n.name == menu])[0]
            names = [n.name for n, d in walk(top) if d > 0 and n.getRole() in (pyatspi.ROLE_MENU_ITEM,
                                                                               pyatspi.ROLE_MENU,
                                                                               pyatspi.ROLE_CHECK_MENU_ITEM,
                                                                               pyatspi.ROLE_RADIO_MENU_ITEM)]
            for item in items:
                assert item in names, f"menu {menu}: no item {item!r} in {names}"

        bar_value = the_one(frame, pyatspi.ROLE_PROGRESS_BAR, "進行状況").queryValue()
        assert bar_value.currentValue == bar_value.minimumValue, "progress bar not empty at the start"

        # Read the fixture (the focus starts on the read button).
        lib.xdotool("windowfocus", "--sync", main_wid, check=False)
        time.sleep(0.5)
        w = flow.MainWindow(main_wid)
        lib.xdotool("key", "space")
        flow.answer_file_dialog(proc.pid, main_wid, source)

        for name in groups:
            group = the_one(frame, pyatspi.ROLE_PANEL, name)
            items = the_one(group, pyatspi.ROLE_LIST, name)
            buttons = poll(f"{name}'s items", lambda: [items.getChildAtIndex(i) for i in range(items.childCount)])
            assert [b.getRole() for b in buttons] == [pyatspi.ROLE_RADIO_BUTTON] * len(header), \
                f"{name}: roles {[b.getRoleName() for b in buttons]}"
            assert [b.name for b in buttons] == header, f"{name}: items {[b.name for b in buttons]}"
            checked = [b.name for b in buttons if b.getState().contains(pyatspi.STATE_CHECKED)]
            assert len(checked) == 1, f"{name}: checked {checked}"

        # The file's name, shown under the read button.
        the_one(frame, pyatspi.ROLE_PUSH_BUTTON, os.path.basename(source))

        # The grid: the header line is its column headers, each later line
        # a row.
        table = the_one(frame, pyatspi.ROLE_TABLE, "ヘルプ原料ファイル").queryTable()
        with open(source, "rb") as f:
            lines = f.read().rstrip(b"\r\n").count(b"\r\n") + 1
        assert table.nRows == lines - 1 and table.nColumns == len(header), \
            f"grid is {table.nRows} x {table.nColumns}"
        columns = [table.getColumnHeader(i).name for i in range(table.nColumns)]
        assert columns == header, f"grid's column headers: {columns}"

        # Generate: the bar says it is full.
        for (cx, cy), text in (((200, 366), "ヘルプ表示"), ((200, 390), "著作権表示 2024")):
            w.click(cx, cy)
            flow.type_text(text)
        flow.generate(w, proc.pid, os.path.join(work, "out.twp"))
        bar_value = the_one(frame, pyatspi.ROLE_PROGRESS_BAR, "進行状況").queryValue()
        poll("a full progress bar", lambda: bar_value.currentValue == bar_value.maximumValue > bar_value.minimumValue,
             timeout=20)

        w.click(414, 20)  # 中止: closes the program
        assert proc.wait(timeout=20) == 0
        print("ok: every control has its role and name through AT-SPI")


if __name__ == "__main__":
    sys.exit(main())
