#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (MinGW-w64, POSIX threads) from Debian's own
# qt6-base source package, once per machine, into a cache folder outside the
# work tree:
#
#   /var/cache/rowquill/qt-<version>-x86_64-w64-mingw32-<key>
#
# <key> is a hash of the configure line and of the toolchain file below, so
# a change to either builds a new Qt beside the old one; a second run with
# the folder complete does nothing. The source version is the one of the
# installed qt6-base-dev, whose host tools (moc, rcc, uic) the build uses.
#
# The Qt is static and as small as the window allows: Core, Gui, Widgets and
# the Windows platform plugin, with the bundled zlib, libpng, FreeType,
# HarfBuzz, PCRE2 and double-conversion (Debian has none of them for
# MinGW). Left out: OpenGL, Vulkan, D-Bus, ICU, network, SQL, XML, test
# library, print support, Qt Concurrent, the JPEG/GIF/ICO image plugins and
# the windowsvista style (the window draws with Fusion).
#
#   scripts/qt-windows.sh            build the cache unless it is there
#   scripts/qt-windows.sh --prefix   print the cache folder's path, build nothing
#
# Environment: ROWQUILL_QT_CACHE (default /var/cache/rowquill) and
# ROWQUILL_QT_SCRATCH (default /var/tmp/rowquill-qt-windows: the source and
# build trees, about 1.9 GB while building, removed after a good install),
# ROWQUILL_QT_JOBS (default 2).
set -euo pipefail

TRIPLET=x86_64-w64-mingw32
CACHE_ROOT=${ROWQUILL_QT_CACHE:-/var/cache/rowquill}
SCRATCH=${ROWQUILL_QT_SCRATCH:-/var/tmp/rowquill-qt-windows}
JOBS=${ROWQUILL_QT_JOBS:-2}
HOST_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake

say() { printf '[qt-windows %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { say "$*" >&2; exit 1; }

# The host Qt gives the version and the tools; without it there is nothing
# to match.
QT_DEB_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) ||
  die "qt6-base-dev is not installed (run scripts/deps.sh)"
QT_VERSION=${QT_DEB_VERSION%%+*}
QT_VERSION=${QT_VERSION%%-*}

# The toolchain for Qt's own build: Debian's MinGW-w64 with POSIX threads,
# looking for libraries and headers only in the MinGW root.
TOOLCHAIN_TEXT="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER ${TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
"

# Features: -no-feature-tabletevent because Debian's repacked source lacks
# src/3rdparty/wintab, which the platform plugin's tablet support includes;
# -no-feature-directwrite3 with -no-direct2d, or Qt Gui leaves out the
# DirectWrite font database that qwindows.dll still refers to.
CONFIGURE_ARGS=(
  -release -static
  -xplatform win32-g++
  -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-feature-vulkan -no-dbus -no-icu
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-testlib
  -no-feature-printsupport -no-feature-concurrent
  -no-gif -no-ico -no-libjpeg
  -no-feature-style-windowsvista
  -no-feature-tabletevent
  -no-direct2d -no-feature-directwrite3
  -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
)

KEY=$(printf '%s\n' "$QT_DEB_VERSION" "${CONFIGURE_ARGS[*]}" "$TOOLCHAIN_TEXT" | sha256sum | cut -c1-12)
PREFIX="$CACHE_ROOT/qt-$QT_VERSION-$TRIPLET-$KEY"

if [ "${1:-}" = "--prefix" ]; then
  printf '%s\n' "$PREFIX"
  exit 0
fi

if [ -f "$PREFIX/.complete" ]; then
  say "Qt $QT_VERSION for Windows is in $PREFIX"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Runs one step with its output in a log; on failure names the step and the
# log and shows the log's end.
LOGDIR="$SCRATCH/logs"
step() {
  local name=$1 log=$2
  shift 2
  say "$name (log: $log)"
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2 || true
    die "step '$name' failed; its log: $log"
  fi
}

# 1. The source package. Debian 12 lists its archive in deb822 form; source
# entries are needed for apt-get source.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  say "adding a deb-src entry for bookworm (/etc/apt/sources.list.d/debian-src.sources)"
  $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
fi
command -v dpkg-source >/dev/null || die "dpkg-source is missing (package dpkg-dev)"

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH" "$LOGDIR"
start=$(date +%s)
say "building Qt $QT_VERSION for Windows into $PREFIX (about 35 minutes on 2 cores; logs in $LOGDIR)"

if [ ! -d "$CACHE_ROOT" ] || [ ! -w "$CACHE_ROOT" ]; then
  $SUDO mkdir -p "$CACHE_ROOT"
  $SUDO chown "$(id -u):$(id -g)" "$CACHE_ROOT"
fi
rm -rf "$PREFIX"
mkdir -p "$PREFIX"
printf '%s' "$TOOLCHAIN_TEXT" >"$PREFIX/mingw-toolchain.cmake"

step "fetching the source package qt6-base $QT_DEB_VERSION" "$LOGDIR/1-source.log" \
  bash -c "cd '$SCRATCH' && apt-get source -q 'qt6-base=$QT_DEB_VERSION'"
SRC=$(find "$SCRATCH" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[ -n "$SRC" ] || die "step 'fetching the source package' left no source folder in $SCRATCH"

mkdir -p "$SCRATCH/build"
step "configuring" "$LOGDIR/2-configure.log" \
  bash -c 'cd "$1" && shift && "$@"' _ "$SCRATCH/build" \
  "$SRC/configure" -prefix "$PREFIX" "${CONFIGURE_ARGS[@]}" -- \
  -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE_DIR"

# The build: ninja's own count of steps shown every 30 seconds.
build_log="$LOGDIR/3-build.log"
say "building with $JOBS jobs (log: $build_log)"
cmake --build "$SCRATCH/build" --parallel "$JOBS" >"$build_log" 2>&1 &
build_pid=$!
while kill -0 "$build_pid" 2>/dev/null; do
  sleep 30
  last=$(grep -oE '^\[[0-9]+/[0-9]+\]' "$build_log" | tail -n1 || true)
  [ -n "$last" ] && say "build step ${last//[\[\]]/} ($(( ($(date +%s) - start) / 60 )) min)"
done
if ! wait "$build_pid"; then
  grep -E 'error|FAILED' "$build_log" | head -n 20 >&2 || true
  tail -n 20 "$build_log" >&2
  die "step 'building' failed; its log: $build_log"
fi

step "installing into $PREFIX" "$LOGDIR/4-install.log" cmake --install "$SCRATCH/build"
cp "$SRC"/LICENSES/LGPL-3.0-only.txt "$PREFIX/" 2>/dev/null || true
# The licence texts for the notices, while the source is here.
bash "$(dirname "$0")/qt-notices.sh" --from "$SRC"
printf '%s\n' "${CONFIGURE_ARGS[*]}" >"$PREFIX/configure-line.txt"
mkdir -p "$PREFIX/logs"
cp "$LOGDIR"/*.log "$PREFIX/logs/"
touch "$PREFIX/.complete"
rm -rf "$SCRATCH"
say "done in $(( ($(date +%s) - start) / 60 )) min: $(du -sh "$PREFIX" | cut -f1) in $PREFIX"
