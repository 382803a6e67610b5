#!/usr/bin/env bash
# The window against hostile sources: a header of 100,000 and 1,000,000
# fields, and cells of 20 MB. Builds the Release tree of bench/run.sh and
# prints the figures with the goals:
#   - a 1,000,000-field header is read by the window in <= 5 s;
#   - after a 20 MB cell every interaction answers in <= 100 ms;
#   - after a 100 MB cell, an input that changes the page answers as fast
#     with the page preview open as with it closed, and an idle second
#     costs the window no processor time either way;
#   - memory per field: rowquill-cli converts 20 MB of commas (a header of
#     20,000,001 empty fields) within 250 MiB, and a header and a data row of
#     10,000,000 one-byte fields each within 8 bytes a field beyond the
#     copies of the line the reader holds (two piece buffers with room to
#     grow, a decoded piece, the header's block: four at most).
# The yardsticks: the core's load of the same file, and the same
# interactions after a three-column file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ROWQUILL_BENCH_BUILD:-build-bench}
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWQUILL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_hostile_gui rowquill-cli >/dev/null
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

echo "page preview, 100 MB cell   closed ms | open ms | ratio | goal: open as fast as closed"
while read -r line; do
  case $line in
    preview_interaction=*)
      c=$(field closed_ms "$line"); o=$(field open_ms "$line")
      # Within a frame's worth of drawing the preview's own view (16 ms).
      printf '%-27s %9s | %7s | %5s | %s\n' "$(field preview_interaction "$line")" "$c" "$o" \
        "$(awk "BEGIN { printf \"%.1f\", $o / ($c > 0 ? $c : 1) }")" \
        "$(awk "BEGIN { print ($o <= $c + 16) ? \"met\" : \"MISSED\" }")"
      ;;
    preview_idle*)
      c=$(field closed_cpu_ms "$line"); o=$(field open_cpu_ms "$line")
      printf '%-27s %9s | %7s | %5s | %s\n' "idle second, cpu ms" "$c" "$o" "" \
        "$(awk "BEGIN { print ($o <= 5) ? \"met (<= 5 ms)\" : \"MISSED\" }")"
      ;;
  esac
done <<<"$out"

# Memory per field, as the kernel counts it (peak resident set).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$scratch" <<'PY'
import sys
d = sys.argv[1]
open(d + "/commas.csv", "wb").write(b"," * 20_000_000 + b"\r\nx\r\n")
row = lambda b: b",".join([b] * 10_000_000) + b"\r\n"
open(d + "/wide.csv", "wb").write(row(b"a") + row(b"b"))
PY
echo "rowquill-cli memory     fields   peak MiB | bytes a field beyond the line's copies | goal"
for name in commas wide; do
  peak=$(/usr/bin/time -f %M "$build/program/rowquill-cli" "$scratch/$name.csv" -o "$scratch/$name.twp" \
    --title T --copyright C 2>&1 >/dev/null | tail -n1)
  size=$(stat -c %s "$scratch/$name.csv")
  if [ "$name" = commas ]; then fields=20000002; else fields=20000000; fi
  # Beyond the program's own 8 MiB, the reader holds up to four copies of
  # the longest line (see above).
  awk -v kib="$peak" -v size="$size" -v n="$fields" -v name="$name" 'BEGIN {
    mib = kib / 1024; per = (kib * 1024 - 8 * 1048576 - 4 * size) / n
    goal = name == "commas" ? (mib <= 250 ? "<= 250 MiB met" : "<= 250 MiB MISSED") \
                            : (per <= 8 ? "<= 8 B met" : "<= 8 B MISSED")
    printf "%-20s %9d %10.0f | %40.1f | %s\n", name, n, mib, per, goal }'
done
