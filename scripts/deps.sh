#!/usr/bin/env bash
# Installs what Rowquill needs on Debian 12, by purpose:
#
#   scripts/deps.sh run    building and starting the program: the compiler,
#                          CMake, Ninja, Qt's development packages and the
#                          Japanese font (scripts/run.sh asks for this only)
#   scripts/deps.sh [test] all of the above, and the test and cross-build
#                          tools (GoogleTest, Xvfb, Wine, MinGW-w64, lintian,
#                          the fuzzers' clang, ...), then Qt for Windows
#                          built from Debian's source into its cache folder
#                          (scripts/qt-windows.sh: about 35 minutes the first
#                          time on 2 cores, nothing afterwards);
#                          ROWQUILL_NO_WINDOWS_QT=1 skips that step
#
# Packages already installed are not asked for again, so a second run does
# nothing.
set -euo pipefail

purpose=${1:-test}
case "$purpose" in
  run | test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev
  fonts-ipafont-gothic
)
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick
  python3-pyatspi at-spi2-core dbus-daemon
  desktop-file-utils appstream
  g++-mingw-w64-x86-64-posix wine wine64
  lintian file man-db bash-completion
  dpkg-dev locales wixl msitools procps
)
packages=("${RUN_PACKAGES[@]}")
[ "$purpose" = run ] || packages+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$purpose" = test ] && [ "${ROWQUILL_NO_WINDOWS_QT:-}" != 1 ]; then
  bash "$(dirname "$0")/qt-windows.sh"
  bash "$(dirname "$0")/qt-notices.sh"
fi
