#!/usr/bin/env bash
# The writer's memory on wide rows: a source of a short header and one data
# line of W empty fields (W commas), for W = 1, 2, 4 and 8 million. For each,
# bench_write reports the table's resident set (the yardstick: the row
# itself, loaded) and how much the resident set grows while the project file
# is written. The growth must stay flat as W doubles.
#
#   bench/wide_rows.sh [BUILD_DIR]   (default: <repo>/build-bench, Release;
#                                     an existing bench_write there is used as it is)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

if [[ ! -x $build/bench/bench_write ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWQUILL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target bench_write >/dev/null
fi

printf '%-10s %12s %14s %16s %10s %8s\n' fields "table MiB" "growth MiB" "growth/table" "file MiB" "write s"
for w in 1000000 2000000 4000000 8000000; do
  python3 -c "import sys; sys.stdout.buffer.write(b'T,E,K\r\n' + b',' * $w + b'\r\n')" >"$data/src.csv"
  line=$("$build/bench/bench_write" "$data/src.csv" "$data/out.twp")
  get() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$line"; }
  awk -v w="$w" -v before="$(get rss_before)" -v growth="$(get rss_growth)" -v bytes="$(get bytes)" \
      -v s="$(get seconds)" 'BEGIN {
        m = 1048576
        printf "%-10d %12.1f %14.1f %16.3f %10.1f %8.2f\n", w, before / m, growth / m, growth / before, bytes / m, s
      }'
  rm -f "$data/out.twp"
done
