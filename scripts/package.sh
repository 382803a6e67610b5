#!/usr/bin/env bash
# Builds the Debian package rowquill_<version>_<arch>.deb from a Release
# build of the system layout in build-package/ (the programs in /usr/bin;
# see cmake/Package.cmake), and prints its name.
set -euo pipefail
cd "$(dirname "$0")/.."
# What building and packing need; Qt for Windows is not one of them.
ROWQUILL_NO_WINDOWS_QT=1 bash scripts/deps.sh test
# Debian's hardening flags (stack protector, fortified calls, read-only
# relocations, immediate binding); the Release flags come after them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DROWQUILL_SYSTEM_LAYOUT=ON -DROWQUILL_BUILD_TESTS=OFF -DROWQUILL_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/rowquill_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/rowquill_*.deb
