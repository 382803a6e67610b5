#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the core, window and
# end-to-end tests of the werror build (the normal build with every warning
# an error) under Xvfb, then the Windows build of the core, rowquill-cli.exe
# and rowquill.exe (its zip and MSI) under Wine, then the core and its tests
# again with AddressSanitizer + UndefinedBehaviorSanitizer, then a short run
# of each fuzz target, then the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset werror >/dev/null
cmake --build --preset werror -j"$(nproc)"

# One virtual display for the window tests (a free display number, chosen
# by the server itself); its log stays in the build folder.
if [ -z "${DISPLAY:-}" ]; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" \
    >build-werror/xvfb.log 2>&1 &
  XVFB_PID=$!
  trap 'kill ${XVFB_PID:-} 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$displayfile")"
  rm -f "$displayfile"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

status=0
ctest --preset werror -j2 || status=1

# The Windows build, cross-built with MinGW-w64 and tested under Wine: the
# platform layer, the core and rowquill-cli.exe, and rowquill.exe against
# the Qt for Windows that deps.sh built (scripts/qt-windows.sh), with the zip
# and the MSI. Wine spells a Windows program's file names in the Unix
# locale's encoding: without a UTF-8 locale (a bare root shell has none) a
# Japanese folder name cannot be made, and the tests of such names fail for
# want of a locale. The Wine tests start displays of their own.
wine_env=(env -u DISPLAY WINEPREFIX="$PWD/build-windows-gui/wine-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8)
"${wine_env[@]}" cmake --preset windows-gui >/dev/null
"${wine_env[@]}" cmake --build --preset windows-gui -j"$(nproc)"

# The Wine tests spend most of their time waiting for windows and typing
# into them. Meanwhile the other builds (the sanitizer build, the fuzz
# targets, the Release build of the Debian package) run in the background
# at the lowest CPU priority, so they take only the time the tests leave.
later_log=$PWD/build-werror/later-builds.log
(
  set -e
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  ionice -c 2 -n 7 -p "$BASHPID" >/dev/null 2>&1 || true
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j"$(nproc)"
  bash scripts/fuzz.sh --build-only
  bash scripts/package.sh
) >"$later_log" 2>&1 </dev/null &
LATER_PID=$!
trap 'kill ${XVFB_PID:-} 2>/dev/null || true; pkill -P "$LATER_PID" 2>/dev/null || true; kill "$LATER_PID" 2>/dev/null || true' EXIT

# The core's and the command-line tool's tests run in a Wine prefix of
# their own in the build folder, without a display; one Wine server stays
# up for them all (starting one for every program would cost seconds each
# time). wineboot makes the prefix and starts Wine's own service processes
# here, outside ctest: started by a test, they would keep its output pipe
# open. They keep the server up; -p also keeps it when they are gone. The
# window's tests start a display, a prefix and a server of their own.
"${wine_env[@]}" wineboot -i >/dev/null 2>&1 || true
"${wine_env[@]}" wineserver -p 2>/dev/null || true
"${wine_env[@]}" ctest --preset windows-gui -j2 || status=1
"${wine_env[@]}" wineserver -k 2>/dev/null || true

later=0
wait "$LATER_PID" || later=$?
if [ "$later" -ne 0 ]; then
  echo "!! the sanitizer, fuzz or package build failed; the end of $later_log:" >&2
  tail -n 60 "$later_log" >&2
  exit 1
fi

# The core and its tests again with AddressSanitizer +
# UndefinedBehaviorSanitizer (built above).
ctest --preset sanitize -j2 || status=1

bash scripts/fuzz.sh --seconds "${ROWQUILL_FUZZ_SECONDS:-20}" || status=1

# The Debian package (built above, from a Release build of its own in
# build-package/): lintian, its files, and the programs run from an
# unpacked copy (on an Xvfb the test starts).
deb=$(grep '\.deb$' "$later_log" | tail -n1)
env -u DISPLAY LC_ALL=C.UTF-8 python3 tests/package/test_package.py "$deb" || status=1
exit $status
