"""The Python tests' kit: the scratch folder, rowquill-cli runs, the case
tables, and the helpers for tests that start the window program.

Each test copies the program into a scratch program folder of its own, so the
settings file it reads and writes there is the test's alone.
"""
import atexit
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM_DIR = os.environ.get("ROWQUILL_PROGRAM_DIR", "")
SOURCE_DIR = os.environ.get("ROWQUILL_SOURCE_DIR", "")
TEST_DATA = os.path.join(SOURCE_DIR, "tests", "data")
GOLDEN = os.path.join(SOURCE_DIR, "tests", "golden")
CLI = os.path.join(PROGRAM_DIR, "rowquill-cli")


def remove_tree(path):
    """Removes a scratch folder and all it holds, also folders a test made
    read-only."""
    for root, dirs, _ in os.walk(path):
        for d in dirs:
            full = os.path.join(root, d)
            if not os.path.islink(full):
                os.chmod(full, 0o755)
    shutil.rmtree(path, ignore_errors=True)


def scratch_dir(test=None, prefix="rowquill-test-"):
    """A fresh folder under the temporary folder. With a test, it is removed
    when the test ends; without one, the caller removes it (remove_tree)."""
    path = tempfile.mkdtemp(prefix=prefix)
    if test is not None:
        test.addCleanup(remove_tree, path)
    return path


def run_cli(args, title=None, copyright=None, quiet=False, timeout=120, **kw):
    """Runs rowquill-cli with `args` (then --title, --copyright and --quiet
    when given) and returns the finished process; its output is captured
    unless stdout or stderr is given."""
    extra = []
    if title is not None:
        extra += ["--title", title]
    if copyright is not None:
        extra += ["--copyright", copyright]
    if quiet:
        extra.append("--quiet")
    if "stdout" not in kw and "stderr" not in kw:
        kw["capture_output"] = True
    return subprocess.run([CLI, *args, *extra], timeout=timeout, **kw)


def read_case_table(path, names):
    """The cases of a tab-separated UTF-8 table, each a dict of `names`.
    Lines starting with "#" are comments. A line with another number of
    fields is an error naming the file and the line, never skipped. Blanks
    are significant, so nothing is stripped."""
    cases = []
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != len(names):
                raise AssertionError(f"{path}:{number}: {len(fields)} fields, the table has {len(names)}")
            cases.append(dict(zip(names, fields)))
    return cases


GOLDEN_FIELDS = ["case", "source", "title_col", "exp_col", "key_col", "line_break", "title",
                 "copyright", "note"]


def golden_cases():
    """The golden table shared by the core, window and command-line tests
    (tests/golden/cases.tsv; its README says what each field means)."""
    cases = read_case_table(os.path.join(GOLDEN, "cases.tsv"), GOLDEN_FIELDS)
    for case in cases:
        for column in ("title_col", "exp_col", "key_col"):
            if not case[column].isdigit() or int(case[column]) < 1:
                raise AssertionError(f"golden case {case['case']}: {column} {case[column]!r} is no column number")
    return cases


def golden_cli_run(case, output, name=lambda path: path):
    """rowquill-cli's arguments for a golden case, and the project file it
    must give (None when the source has no data rows and is refused).
    `name` turns a file name into the one the program is given (a Windows
    name under Wine)."""
    source = os.path.join(TEST_DATA, case["source"])
    args = [name(source), "-o", name(output), "--title", case["title"], "--copyright", case["copyright"]]
    # An R7 source needs the line break answered, "" too.
    if case["line_break"] or os.path.basename(source).lower().endswith(".r7"):
        args += ["--line-break", case["line_break"]]
    columns = (case["title_col"], case["exp_col"], case["key_col"])
    if columns != ("1", "2", "3"):  # else leave them to the defaults
        args += ["--title-column", columns[0], "--explanation-column", columns[1],
                 "--keyword-column", columns[2]]
    with open(os.path.join(GOLDEN, case["case"] + ".twp"), "rb") as g:
        expected = g.read()
    return args, (expected if b"\r\n//Page//\r\n" in expected else None)


SOURCE_FIELDS = ["case", "source", "encoding", "expected", "note"]


def source_cases():
    """The source-file cases (tests/golden/source_cases.tsv): encodings and
    line ends through the core, the window and rowquill-cli."""
    return read_case_table(os.path.join(GOLDEN, "source_cases.tsv"), SOURCE_FIELDS)


def scratch_program_folder(with_cli=False, with_help=True):
    """A fresh folder holding a copy of rowquill (and friends)."""
    folder = scratch_dir()
    shutil.copy2(os.path.join(PROGRAM_DIR, "rowquill"), folder)
    if with_cli and os.path.exists(os.path.join(PROGRAM_DIR, "rowquill-cli")):
        shutil.copy2(os.path.join(PROGRAM_DIR, "rowquill-cli"), folder)
    hlp = os.path.join(PROGRAM_DIR, "Rowquill.hlp")
    if with_help and os.path.exists(hlp):
        shutil.copy2(hlp, folder)
    return folder


def private_env(runtime_dir=None):
    """Environment with a private runtime folder of the test's own. Started
    through program_argv(), the program finds its single-instance lock there:
    the lock of one test never meets another test's program."""
    env = dict(os.environ)
    if runtime_dir is None:
        runtime_dir = scratch_dir(prefix="rowquill-run-")
        os.chmod(runtime_dir, 0o700)
        # The environment may outlive the test that asked for it (a program
        # started with it is stopped in the test's cleanup), so the folder
        # goes when the test process ends.
        atexit.register(remove_tree, runtime_dir)
    env["XDG_RUNTIME_DIR"] = runtime_dir
    env.pop("QT_QPA_PLATFORM", None)
    env["LANG"] = env.get("LANG") or "C.UTF-8"
    return env


# The program keeps its single-instance lock in a folder that depends on the
# user alone (/run/user/<uid>, else /tmp/rowquill-<uid>), whatever the
# environment says. So that tests, and test runs side by side, do not refuse
# each other's programs, each program runs in a mount namespace of its own in
# which both folders are the test's lock folder. Programs given the same lock
# folder meet at one lock, as two copies of one user do.
_ISOLATE = r"""
set -e
lock=$1; shift
uid=$(id -u)
[ -d "/tmp/rowquill-$uid" ] || mkdir -m 700 "/tmp/rowquill-$uid"
mount --bind "$lock" "/tmp/rowquill-$uid"
if [ -d "/run/user/$uid" ]; then mount --bind "$lock" "/run/user/$uid"; fi
exec "$@"
"""
_isolation_prefix = None


def _isolation():
    """The unshare command that gives a program its own lock folder: a mount
    namespace as root, a user and mount namespace otherwise. None when the
    system allows neither; the programs then share the user's real lock, and
    only the tests of one run are kept apart (they run one at a time)."""
    global _isolation_prefix
    if _isolation_prefix is None:
        _isolation_prefix = []
        probe = scratch_dir(prefix="rowquill-lock-")
        try:
            for prefix in (["unshare", "--mount", "--propagation", "private"],
                           ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]):
                r = subprocess.run(prefix + ["sh", "-c", _ISOLATE, "sh", probe, "true"],
                                   capture_output=True, check=False)
                if r.returncode == 0:
                    _isolation_prefix = prefix
                    break
            else:
                print("rowquill tests: no mount namespace; programs share the user's lock folder",
                      file=sys.stderr)
        finally:
            remove_tree(probe)
    return _isolation_prefix or None


def program_argv(argv, env, lock_dir=None):
    """The command that starts `argv` with `lock_dir` (by default the
    environment's private runtime folder) as its lock folder."""
    prefix = _isolation()
    if prefix is None:
        return list(argv)
    return prefix + ["sh", "-c", _ISOLATE, "sh", lock_dir or env["XDG_RUNTIME_DIR"]] + list(argv)


def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], check=check, capture_output=True, text=True)


def move_pointer(x, y):
    """Moves the pointer to screen point (x, y) and waits until it is there.
    xdotool's own --sync waits for the pointer to leave where it was, so a
    move to where it already is would sit out xdotool's whole timeout."""
    xdotool("mousemove", str(x), str(y))
    for _ in range(200):
        out = xdotool("getmouselocation", "--shell").stdout
        at = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if (at.get("X"), at.get("Y")) == (str(x), str(y)):
            return
        time.sleep(0.01)
    raise AssertionError(f"the pointer did not reach ({x}, {y})")


def wait_for_window(name, pid=None, timeout=20.0, only_visible=True):
    """Window ids whose title matches `name` (a regex), waiting until one shows."""
    end = time.time() + timeout
    while time.time() < end:
        cmd = ["search"]
        if only_visible:
            cmd.append("--onlyvisible")
        if pid is not None:
            # Without --all, xdotool matches windows of the pid OR the name.
            cmd += ["--all", "--pid", str(pid)]
        cmd += ["--name", name]
        r = xdotool(*cmd, check=False)
        ids = [w for w in r.stdout.split() if w]
        if ids:
            return ids
        time.sleep(0.1)
    raise AssertionError(f"no window named {name!r} appeared within {timeout}s")


def wait_gone(name, pid=None, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        cmd = ["search", "--onlyvisible"]
        if pid is not None:
            cmd += ["--all", "--pid", str(pid)]
        cmd += ["--name", name]
        r = xdotool(*cmd, check=False)
        if not r.stdout.split():
            return
        time.sleep(0.1)
    raise AssertionError(f"window {name!r} still there after {timeout}s")


def window_name(wid):
    return xdotool("getwindowname", wid).stdout.strip()


def screenshot(path, window="root"):
    """Saves a PNG of the display (or one window) with ImageMagick's import."""
    subprocess.run(["import", "-window", window, path], check=True)


def start_xvfb(screen="1280x1024x24"):
    """Starts an Xvfb of the caller's own (one screen of `screen`: width,
    height and depth) and points DISPLAY at it.

    -noreset: Xvfb otherwise resets when its last client leaves, and a
    program started during that moment cannot connect. Returns the process.
    """
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    end = time.time() + 10
    while xdotool("getdisplaygeometry", check=False).returncode != 0:
        assert time.time() < end, "Xvfb did not come up"
        time.sleep(0.05)
    return proc


def ensure_display():
    """Starts a private Xvfb when no display is set (ctest run by hand)."""
    if os.environ.get("DISPLAY"):
        return None
    return start_xvfb()


MAIN_TITLE = r"^Rowquill Ver\.1\.00$"


@contextlib.contextmanager
def running(argv, env, cwd, capture_output=False):
    """A started program (program_argv's wrapping applied). Afterwards one
    still running is killed; with capture_output its stdout and stderr, read
    together, are printed when they hold anything."""
    pipe = subprocess.PIPE if capture_output else None
    proc = subprocess.Popen(program_argv(argv, env), cwd=cwd, env=env, stdout=pipe,
                            stderr=subprocess.STDOUT if capture_output else None)
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        if capture_output:
            output = proc.stdout.read().decode(errors="replace")
            if output.strip():
                print(output)


def type_checked(text, read_back, attempts=4, delay_ms=60, pause=0.05, settle=0.0, before_each=None):
    """Types text into the focused box one character at a time and reads it
    back with read_back(), typing again until it arrived whole: xdotool maps
    a character outside the keyboard map to a spare key code, and a busy
    server can lose that press. before_each() runs before each attempt;
    settle is the wait after each key that empties the box."""
    got = None
    for _ in range(attempts):
        if before_each is not None:
            before_each()
        # Selected with the keys every single-line box knows: the system's
        # edit control on Windows has no Ctrl+A.
        for keys in ("End", "shift+Home", "BackSpace"):
            xdotool("key", "--clearmodifiers", keys)
            time.sleep(settle)
        for ch in text:
            xdotool("type", "--delay", str(delay_ms), ch)
            time.sleep(pause)
        got = read_back()
        if got == text:
            return
        print(f"typed {text!r}, the box holds {got!r}; typing again", file=sys.stderr)
    raise AssertionError(f"could not type {text!r} into the box (it holds {got!r})")


@contextlib.contextmanager
def window_run(prefix, extra_env=None):
    """The real program, copied into a scratch program folder and started from
    a scratch work folder on the test's display (a private Xvfb when none is
    set) with a private runtime folder. Yields (process, main window id, work
    folder). Afterwards a program still running is killed and every folder and
    the private Xvfb are gone."""
    xvfb = ensure_display()
    folder = scratch_program_folder()
    work = scratch_dir(prefix=prefix)
    try:
        env = private_env()
        env.update(extra_env or {})
        with running([os.path.join(folder, "rowquill")], env, work) as proc:
            main_wid = wait_for_window(MAIN_TITLE, pid=proc.pid)[0]
            yield proc, main_wid, work
    finally:
        remove_tree(folder)
        remove_tree(work)
        if xvfb is not None:
            xvfb.terminate()
