#!/usr/bin/env bash
# Installs what building, running and testing Rowquill need on Debian 12,
# then builds Qt for Windows from Debian's source into its cache folder
# (scripts/qt-windows.sh: about 35 minutes the first time on 2 cores, nothing
# afterwards). ROWQUILL_NO_WINDOWS_QT=1 skips that step.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev
  fonts-ipafont-gothic
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick
  python3-pyatspi at-spi2-core dbus-daemon
  desktop-file-utils appstream
  g++-mingw-w64-x86-64-posix wine wine64
  lintian file man-db bash-completion
  dpkg-dev locales
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "${ROWQUILL_NO_WINDOWS_QT:-}" != 1 ]; then
  bash "$(dirname "$0")/qt-windows.sh"
fi
