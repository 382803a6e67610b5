#!/usr/bin/env bash
# Configures and builds the normal preset into build/. The tests and the
# benchmarks are built too when their libraries are installed (the test
# command's packages: scripts/deps.sh test); with only what building and
# running the program needs (scripts/deps.sh run), the program alone.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f /usr/include/gtest/gtest.h ] && [ -f /usr/include/benchmark/benchmark.h ]; then
  with=ON
else
  with=OFF
fi
cmake --preset default -DROWQUILL_BUILD_TESTS=$with -DROWQUILL_BUILD_BENCH=$with >/dev/null
cmake --build --preset default -j"$(nproc)"
