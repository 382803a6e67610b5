#!/usr/bin/env bash
# Benchmarks of the loader, the writer and rowquill-cli on the ~200 MB
# generated source, each against yardsticks measured in the same run:
#   load   SourceTable::load        vs Python's csv.reader over the file
#   memory peak resident set        vs 1.5 x file size + idle footprint
#   write  writeProjectFile         vs dd writing as many MiB (conv=fsync,
#                                      since the writer syncs its file too)
#   utf-8  SourceTable::load of the UTF-8 twin (detected and converted)
#                                   vs the load of the Shift-JIS source
#   cli    rowquill-cli end to end  vs cat SOURCE >/dev/null + that dd,
#                                   and vs bench/py_convert.py (same bytes,
#                                      checked with cmp)
# Each figure is the best of N runs (N = ROWQUILL_BENCH_RUNS, default 3; the
# Python converter runs once) with the page cache warm. Wall time decides the
# goals; CPU time (user + system) is shown beside it because it stays honest
# on a machine that other work shares.
#
#   bench/run.sh [BUILD_DIR]        (default: <repo>/build-bench, Release)
# Data: bench/data/ (or ROWQUILL_BENCH_DATA); the source is generated when
# missing. Outputs are removed at the end; results go to results.txt there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
data=${ROWQUILL_BENCH_DATA:-$here/data}
runs=${ROWQUILL_BENCH_RUNS:-3}
src=$data/source.csv
src_utf8=$data/source-utf8.csv
out=$data/out
mkdir -p "$data" "$out"

echo "== build ($build, Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWQUILL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target rowquill-cli bench_load bench_write bench_encoding >/dev/null
# The grid figure is optional: it needs the window's library.
rm -f "$build/bench/bench_load_gui"
if cmake --build "$build" --target help 2>/dev/null | grep -q '^bench_load_gui:'; then
  cmake --build "$build" -j2 --target bench_load_gui >/dev/null 2>&1 ||
    echo "(bench_load_gui did not build; the grid figure is left out)"
fi
cli=$build/program/rowquill-cli

if [ ! -f "$src" ]; then
  echo "== generating $src"
  python3 "$here/gen_source.py" "$src"
fi
if [ ! -f "$src_utf8" ]; then
  echo "== generating $src_utf8"
  python3 "$here/gen_source.py" "$src_utf8" --encoding utf-8
fi
size=$(stat -c %s "$src")

calc() { awk "BEGIN { $1 }"; }
min() { calc "a = \"$1\"; b = $2; print (a == \"\" || b < a + 0) ? b : a"; }
ratio() { calc "printf \"%.2f\", $1 / $2"; }
mib() { calc "printf \"%.1f\", $1 / 1048576"; }
verdict() { calc "print (($1) ? \"met\" : \"MISSED\")"; }
# Value of key=value in a line of output.
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# best_cmd NAME COMMAND: best wall and CPU time of a shell command over $runs
# runs, into ${NAME}_wall and ${NAME}_cpu.
best_cmd() {
  local w="" c="" t
  t=$(mktemp)
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S" -o "$t" bash -c "$2" >/dev/null
    read -r tw tu ts <"$t"
    w=$(min "$w" "$tw"); c=$(min "$c" "$(calc "print $tu + $ts")")
  done
  rm -f "$t"
  printf -v "${1}_wall" %s "$w"; printf -v "${1}_cpu" %s "$c"
}
# best_self NAME COMMAND: the same for a program that reports its own
# seconds= and cpu=; its last output line is kept in ${NAME}_line.
best_self() {
  local w="" c="" line=""
  for _ in $(seq "$runs"); do
    line=$(bash -c "$2" | tail -1)
    w=$(min "$w" "$(field seconds "$line")"); c=$(min "$c" "$(field cpu "$line")")
  done
  printf -v "${1}_wall" %s "$w"; printf -v "${1}_cpu" %s "$c"; printf -v "${1}_line" %s "$line"
}

echo "== machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)," \
     "$(uname -sr), data on $(df -T "$data" | awk 'NR == 2 { print $2 }'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== source: $src, $size bytes"
cat "$src" >/dev/null  # page cache warm for everyone

# --- load ------------------------------------------------------------------
best_self load "'$build/bench/bench_load' '$src'"
best_self pyread "python3 '$here/py_csv_read.py' '$src'"
peak=$(field peak_rss "$load_line"); idle=$(field idle_rss "$load_line"); lines=$(field rows "$load_line")
mem_limit=$(calc "printf \"%d\", 1.5 * $size + $idle")
gui_line=""
if [ -x "$build/bench/bench_load_gui" ]; then
  gui_line=$("$build/bench/bench_load_gui" "$src" 2>/dev/null || true)
fi

# --- UTF-8 twin ------------------------------------------------------------
cat "$src_utf8" >/dev/null
enc_line=$("$build/bench/bench_encoding" "$src" "$src_utf8" "$runs" | tail -1)

# --- write -----------------------------------------------------------------
best_self write "'$build/bench/bench_write' '$src' '$out/bench_write.twp'"
growth=$(field rss_growth "$write_line"); out_bytes=$(field bytes "$write_line")
out_mib=$(( (out_bytes + 1048575) / 1048576 ))
dd_cmd="dd if=/dev/zero of='$out/dd.bin' bs=1M count=$out_mib conv=fsync status=none"
best_cmd dd "$dd_cmd"

# --- rowquill-cli end to end -----------------------------------------------
title='ベンチマーク'; copyright='Copyright (C) Rowquill bench'; brk='／'
best_cmd cli "'$cli' '$src' -o '$out/cli.twp' --title '$title' --copyright '$copyright' --line-break '$brk' --quiet"
best_cmd catdd "cat '$src' >/dev/null; $dd_cmd"
py_line=$(python3 "$here/py_convert.py" "$src" "$out/py.twp" "$title" "$copyright" "$brk")
py_wall=$(field seconds "$py_line"); py_cpu=$(field cpu "$py_line")
if cmp -s "$out/cli.twp" "$out/py.twp" && cmp -s "$out/cli.twp" "$out/bench_write.twp"; then
  same="identical (cmp)"
else
  same="DIFFERENT"
fi

load_ratio=$(ratio "$load_wall" "$pyread_wall")
write_ratio=$(ratio "$write_wall" "$dd_wall")
cli_ratio=$(ratio "$cli_wall" "$catdd_wall")
speedup=$(ratio "$py_wall" "$cli_wall")
report() {
  echo "source          $(mib "$size") MiB, $lines lines; project file $(mib "$out_bytes") MiB"
  echo "                wall s (cpu s)  | yardstick wall s (cpu s)       | wall ratio (cpu ratio) | goal"
  printf "load            %6s (%6s) | csv.reader      %7s (%6s) | %5s (%5s)          | <= 0.40 %s\n" \
    "$load_wall" "$load_cpu" "$pyread_wall" "$pyread_cpu" "$load_ratio" "$(ratio "$load_cpu" "$pyread_cpu")" \
    "$(verdict "$load_ratio <= 0.4")"
  printf "utf-8 load      %6s (%6s) | Shift-JIS load  %7s (%6s) | %5s (%5s)          | <= 1.5  %s\n" \
    "$(field utf8_seconds "$enc_line")" "$(field utf8_cpu "$enc_line")" "$(field sjis_seconds "$enc_line")" \
    "$(field sjis_cpu "$enc_line")" "$(field ratio "$enc_line")" "$(field cpu_ratio "$enc_line")" \
    "$(verdict "$(field ratio "$enc_line") <= 1.5")"
  printf "write           %6s (%6s) | dd conv=fsync   %7s (%6s) | %5s (%5s)          | <= 2    %s\n" \
    "$write_wall" "$write_cpu" "$dd_wall" "$dd_cpu" "$write_ratio" "$(ratio "$write_cpu" "$dd_cpu")" \
    "$(verdict "$write_ratio <= 2")"
  printf "cli end to end  %6s (%6s) | cat + dd fsync  %7s (%6s) | %5s (%5s)          | <= 2.5  %s\n" \
    "$cli_wall" "$cli_cpu" "$catdd_wall" "$catdd_cpu" "$cli_ratio" "$(ratio "$cli_cpu" "$catdd_cpu")" \
    "$(verdict "$cli_ratio <= 2.5")"
  printf "cli vs python   %6s (%6s) | py_convert.py   %7s (%6s) | %5sx faster (%5sx) | >= 10x  %s\n" \
    "$cli_wall" "$cli_cpu" "$py_wall" "$py_cpu" "$speedup" "$(ratio "$py_cpu" "$cli_cpu")" \
    "$(verdict "$speedup >= 10")"
  echo "load memory     peak $(mib "$peak") MiB; limit 1.5 x $(mib "$size") + idle $(mib "$idle") =" \
       "$(mib "$mem_limit") MiB; $(ratio "$peak" "$mem_limit") of the limit: $(verdict "$peak <= $mem_limit")"
  echo "write memory    growth while writing $(mib "$growth") MiB (goal <= 16 MiB): $(verdict "$growth <= 16 * 1048576")"
  if [ -n "$gui_line" ]; then
    local gpeak gidle glimit
    gpeak=$(field peak_rss "$gui_line"); gidle=$(field idle_rss "$gui_line")
    glimit=$(calc "printf \"%d\", 1.5 * $size + $gidle")
    echo "load into grid  load $(field load_seconds "$gui_line") s + model and view $(field grid_seconds "$gui_line") s;" \
         "peak $(mib "$gpeak") MiB; limit 1.5 x $(mib "$size") + idle with Qt $(mib "$gidle") = $(mib "$glimit") MiB:" \
         "$(verdict "$gpeak <= $glimit")"
  fi
  echo "same bytes      rowquill-cli, bench_write and py_convert.py: $same;" \
       "UTF-8 twin and Shift-JIS source give the same table: $([ "$(field same "$enc_line")" = 1 ] && echo yes || echo NO)"
}
echo "== results (best of $runs)"
report | tee "$data/results.txt"
rm -rf "$out"
[ "$same" = "identical (cmp)" ]
