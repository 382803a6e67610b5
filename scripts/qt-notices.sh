#!/usr/bin/env bash
# Gathers the licence texts of the Qt that scripts/qt-windows.sh builds (its
# own LGPL and GPL texts, debian/copyright, and each bundled library's
# attribution and licence files) from Debian's qt6-base source package into a
# cache folder of their own, for the Windows zip's and MSI's notices:
#
#   /var/cache/rowquill/qt-notices-<Debian version of qt6-base>
#
# The Qt cache's key holds only what changes the built Qt; these texts change
# with the source package alone, so they are kept apart and keyed by it.
#
#   scripts/qt-notices.sh              gather unless the folder is complete
#                                      (fetches the source package with
#                                      apt-get source into a scratch folder)
#   scripts/qt-notices.sh --from SRC   gather from an unpacked source tree
#                                      (qt-windows.sh passes its own)
#   scripts/qt-notices.sh --prefix     print the folder's path, gather nothing
#
# Environment: ROWQUILL_QT_CACHE (default /var/cache/rowquill),
# ROWQUILL_QT_NOTICES_SCRATCH (default /var/tmp/rowquill-qt-notices).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
CACHE_ROOT=${ROWQUILL_QT_CACHE:-/var/cache/rowquill}
SCRATCH=${ROWQUILL_QT_NOTICES_SCRATCH:-/var/tmp/rowquill-qt-notices}

say() { printf '[qt-notices %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { say "$*" >&2; exit 1; }

QT_DEB_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) ||
  die "qt6-base-dev is not installed (run scripts/deps.sh)"
DEST="$CACHE_ROOT/qt-notices-$QT_DEB_VERSION"

case "${1:-}" in
  --prefix) printf '%s\n' "$DEST"; exit 0 ;;
  --from | "") ;;
  *) die "usage: $0 [--prefix | --from QT_SOURCE]" ;;
esac
[ -f "$DEST/.complete" ] && { say "the Qt licence texts are in $DEST"; exit 0; }

if [ ! -d "$CACHE_ROOT" ] || [ ! -w "$CACHE_ROOT" ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO mkdir -p "$CACHE_ROOT"
  $SUDO chown "$(id -u):$(id -g)" "$CACHE_ROOT"
fi

if [ "${1:-}" = --from ]; then
  SRC=${2:?--from needs the unpacked source folder}
else
  # qt-windows.sh has made sure the archive's source entries are listed.
  rm -rf "$SCRATCH"
  mkdir -p "$SCRATCH"
  trap 'rm -rf "$SCRATCH"' EXIT
  say "fetching the source package qt6-base $QT_DEB_VERSION into $SCRATCH"
  (cd "$SCRATCH" && apt-get source -q "qt6-base=$QT_DEB_VERSION" >"$SCRATCH/source.log" 2>&1) ||
    { tail -n 20 "$SCRATCH/source.log" >&2; die "apt-get source qt6-base=$QT_DEB_VERSION failed"; }
  SRC=$(find "$SCRATCH" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  [ -n "$SRC" ] || die "apt-get source left no source folder in $SCRATCH"
fi

rm -rf "$DEST"
mkdir -p "$DEST"
python3 "$HERE/third_party_notices.py" gather "$SRC" "$DEST"
printf 'qt6-base %s\n' "$QT_DEB_VERSION" >"$DEST/source-package.txt"
touch "$DEST/.complete"
say "the Qt licence texts of qt6-base $QT_DEB_VERSION are in $DEST"
