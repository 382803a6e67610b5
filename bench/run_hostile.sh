#!/usr/bin/env bash
# The window against hostile sources: a header of 100,000 and 1,000,000
# fields, and cells of 20 MB. Builds the Release tree of bench/run.sh and
# prints the figures with the goals:
#   - a 1,000,000-field header is read by the window in <= 5 s;
#   - after a 20 MB cell every interaction answers in <= 100 ms.
# The yardsticks: the core's load of the same file, and the same
# interactions after a three-column file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ROWQUILL_BENCH_BUILD:-build-bench}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWQUILL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_hostile_gui >/dev/null
out=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_hostile_gui" 100000 1000000 2>/dev/null)
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
echo "header fields   window read s | core load s (yardstick) | window share s | goal"
while read -r line; do
  case $line in
    header_fields=*)
      n=$(field header_fields "$line"); r=$(field read_seconds "$line"); c=$(field core_seconds "$line")
      goal=""; [ "$n" = 1000000 ] && goal=$(awk "BEGIN { print ($r <= 5) ? \"<= 5 s met\" : \"<= 5 s MISSED\" }")
      printf '%-15s %13s | %23s | %14s | %s\n' "$n" "$r" "$c" "$(awk "BEGIN { printf \"%.3f\", $r - $c }")" "$goal"
      ;;
  esac
done <<<"$out"
echo "interaction          small file ms (yardstick) | 20 MB cells ms | ratio | 1,000,000 fields ms | goal <= 100 ms"
while read -r line; do
  case $line in
    interaction=*)
      s=$(field small_ms "$line"); h=$(field huge_ms "$line"); w=$(field wide_ms "$line")
      printf '%-20s %26s | %14s | %5s | %19s | %s\n' "$(field interaction "$line")" "$s" "$h" \
        "$(awk "BEGIN { printf \"%.1f\", $h / ($s > 0 ? $s : 1) }")" "$w" \
        "$(awk "BEGIN { print ($h <= 100 && $w <= 100) ? \"met\" : \"MISSED\" }")"
      ;;
  esac
done <<<"$out"
