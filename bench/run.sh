#!/usr/bin/env bash
# Benchmarks of the splitter, the loader, the window's read, the writer and
# rowquill-cli, each against a yardstick measured in the same run:
#   split    the wide splitter (each kernel)   vs the byte-at-a-time splitter;
#                                                 goal >= 1000 MB/s
#   load     SourceTable::load                  vs Python's csv.reader;
#                                                 goal >= 700 MB/s, peak memory
#                                                 <= 1.5 x file + idle footprint
#   window   read command, dialog OK to first   vs SourceTable::load in the same
#            painted grid (offscreen)              process; goal <= 1.2 x
#   write    writeProjectFile (the window's)    vs dd conv=fsync of as many MiB
#   cli      rowquill-cli to tmpfs              vs cat SOURCE + dd to tmpfs; <= 2 x
#   cli      rowquill-cli to disk               vs cat SOURCE + dd conv=fsync to
#                                                 disk; <= 1.3 x
#   memory   rowquill-cli peak resident set     vs 32 MiB, on the benchmark
#            (getrusage, via /usr/bin/time)        source and on one of >= 2 GB
#   utf-8    SourceTable::load of the UTF-8     vs the load of the Shift-JIS source;
#            twin (detected and converted)        <= 1.25 x
#            rowquill-cli on the UTF-8 twin     vs rowquill-cli on the Shift-JIS
#                                                 source (same bytes, cmp); <= 1.25 x
#   utf-8 LF the same rows as UTF-8 with LF line  vs the Shift-JIS source's load
#            ends and real line breaks in         (<= 1.4 x) and rowquill-cli run
#            quoted cells: load and rowquill-cli  (same number of pages)
#   python   rowquill-cli                       vs bench/py_convert.py (same
#                                                 bytes, checked with cmp)
# Every time is the median of N runs (N = ROWQUILL_BENCH_RUNS, default 5; the
# window's and rowquill-cli's against cat + dd at least 9, since on a shared
# virtual machine a single run can take twice as long as the next; the
# Python programs run once); the UTF-8 and Shift-JIS loads are the best of
# at least 9 each, for the same reason; a figure and its
# yardstick alternate run by run, so both see the same load on a shared
# machine. Page cache warm. Wall time decides the goals; CPU time (user +
# system) is shown beside it.
#
#   bench/run.sh [BUILD_DIR]        (default: <repo>/build-bench, Release)
# Data: bench/data/ (or ROWQUILL_BENCH_DATA); the sources are generated when
# missing. ROWQUILL_BENCH_BIG=0 skips the >= 2 GB source (it needs about
# 2.2 GB for the source and 7 GB for its project file, on disk);
# ROWQUILL_BENCH_PYTHON=0 skips the Python converter (about 40 s).
# Outputs are removed at the end; results go to results.txt there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-bench}
data=${ROWQUILL_BENCH_DATA:-$here/data}
runs=${ROWQUILL_BENCH_RUNS:-5}
src=$data/source.csv
src_utf8=$data/source-utf8.csv
src_utf8_lf=$data/source-utf8-lf.csv
big=$data/source-big.csv
out=$data/out
shm_root=/dev/shm
if [ "$(df --output=fstype "$shm_root" 2>/dev/null | tail -1)" != tmpfs ]; then shm_root=""; fi
mkdir -p "$data" "$out"
shm=""
if [ -n "$shm_root" ]; then shm=$(mktemp -d "$shm_root/rowquill-bench-XXXXXX"); fi
trap 'rm -rf "$out" ${shm:+"$shm"}' EXIT

echo "== build ($build, Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROWQUILL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target rowquill-cli bench_load bench_split bench_write bench_encoding >/dev/null
# The window figure is optional: it needs the window's library.
rm -f "$build/bench/bench_open_gui"
if cmake --build "$build" --target help 2>/dev/null | grep -q '^bench_open_gui:'; then
  cmake --build "$build" -j2 --target bench_open_gui >/dev/null 2>&1 ||
    echo "(bench_open_gui did not build; the window figure is left out)"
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
if [ ! -f "$src_utf8_lf" ]; then
  echo "== generating $src_utf8_lf"
  python3 "$here/gen_source.py" "$src_utf8_lf" --encoding utf-8 --lf-cell-breaks
fi
size=$(stat -c %s "$src")

calc() { awk "BEGIN { $1 }"; }
ratio() { calc "printf \"%.2f\", $1 / $2"; }
mib() { calc "printf \"%.1f\", $1 / 1048576"; }
mbs() { calc "printf \"%.0f\", $1 / 1e6 / $2"; }
verdict() { calc "print (($1) ? \"met\" : \"MISSED\")"; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Value of key=value in a line of output.
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# timed NAME COMMAND: one run of a shell command; appends its wall time, CPU
# time and peak resident set (KiB) to ${NAME}_walls, ${NAME}_cpus, ${NAME}_rss.
timed() {
  local t
  t=$(mktemp)
  /usr/bin/time -f "%e %U %S %M" -o "$t" bash -c "$2" >/dev/null
  read -r tw tu ts tm <"$t"
  rm -f "$t"
  eval "${1}_walls=\"\${${1}_walls:-} $tw\"; ${1}_cpus=\"\${${1}_cpus:-} $(calc "print $tu + $ts")\"; ${1}_rss=\"\${${1}_rss:-} $tm\""
}
med() { local v="${1}_$2"; median <<<"${!v:-}"; }

echo "== machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)," \
     "$(uname -sr), data on $(df -T "$data" | awk 'NR == 2 { print $2 }')," \
     "tmpfs ${shm_root:-none}, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== source: $src, $size bytes"
cat "$src" >/dev/null  # page cache warm for everyone

# --- splitter --------------------------------------------------------------
split_out=$("$build/bench/bench_split" "$src" "$runs")
split_field() { field "$2" "$(grep "splitter=$1 " <<<"$split_out")"; }
best_kernel=$(head -1 <<<"$split_out" | sed -n 's/splitter=\([^ ]*\).*/\1/p')
same_split=yes
for k in $(sed -n 's/splitter=\([^ ]*\).*/\1/p' <<<"$split_out"); do
  [ "$(split_field "$k" fields)/$(split_field "$k" lines)" = \
    "$(split_field bytewise fields)/$(split_field bytewise lines)" ] || same_split=NO
done

# --- load ------------------------------------------------------------------
load_lines=()
for _ in $(seq "$runs"); do load_lines+=("$("$build/bench/bench_load" "$src")"); done
load_wall=$(for l in "${load_lines[@]}"; do field seconds "$l"; done | median)
load_cpu=$(for l in "${load_lines[@]}"; do field cpu "$l"; done | median)
peak=$(for l in "${load_lines[@]}"; do field peak_rss "$l"; done | median)
idle=$(field idle_rss "${load_lines[0]}"); lines=$(field rows "${load_lines[0]}")
pyread_line=$(python3 "$here/py_csv_read.py" "$src")
pyread_wall=$(field seconds "$pyread_line")
mem_limit=$(calc "printf \"%d\", 1.5 * $size + $idle")

# --- window ----------------------------------------------------------------
gui_line=""
if [ -x "$build/bench/bench_open_gui" ]; then
  # At least 15 runs: a single run swings with how fast the kernel hands
  # over fresh pages to the reading thread, on either side. The load it is
  # measured against runs on a new thread too, as the window's read does.
  gui_line=$("$build/bench/bench_open_gui" "$src" "$((runs < 15 ? 15 : runs))" 2>/dev/null | grep window_seconds= || true)
fi

# --- UTF-8 twin ------------------------------------------------------------
cat "$src_utf8" >/dev/null
enc_line=$("$build/bench/bench_encoding" "$src" "$src_utf8" "$((runs < 9 ? 9 : runs))" | tail -1)
# The LF-only twin's cells hold line breaks, so its table differs from the
# Shift-JIS source's; only the times are compared.
cat "$src_utf8_lf" >/dev/null
enc_lf_line=$("$build/bench/bench_encoding" "$src" "$src_utf8_lf" "$((runs < 9 ? 9 : runs))" | tail -1)

# --- write (the window's writer) -------------------------------------------
write_lines=()
dd_disk() { echo "dd if=/dev/zero of='$1' bs=1M count=$out_mib $2 status=none"; }
first_write=$("$build/bench/bench_write" "$src" "$out/bench_write.twp")
out_bytes=$(field bytes "$first_write")
out_mib=$(( (out_bytes + 1048575) / 1048576 ))
for _ in $(seq "$runs"); do
  rm -f "$out/dd.bin" "$out/bench_write.twp"; timed ddw "$(dd_disk "$out/dd.bin" conv=fsync)"
  rm -f "$out/dd.bin"
  write_lines+=("$("$build/bench/bench_write" "$src" "$out/bench_write.twp")")
done
write_wall=$(for l in "${write_lines[@]}"; do field seconds "$l"; done | median)
growth=$(for l in "${write_lines[@]}"; do field rss_growth "$l"; done | median)

# --- rowquill-cli end to end -----------------------------------------------
title='ベンチマーク'; copyright='Copyright (C) Rowquill bench'; brk='／'
cli_cmd() { echo "'$cli' '$1' -o '$2' --title '$title' --copyright '$copyright' --line-break '$brk' --quiet"; }
cli_runs=$((runs < 9 ? 9 : runs))
for _ in $(seq "$cli_runs"); do
  if [ -n "$shm" ]; then
    rm -f "$shm/dd.bin" "$shm/cli.twp"
    timed catdd_shm "cat '$src' >/dev/null; $(dd_disk "$shm/dd.bin" "")"
    rm -f "$shm/dd.bin"
    timed cli_shm "$(cli_cmd "$src" "$shm/cli.twp")"
  fi
  rm -f "$out/dd.bin" "$out/cli.twp"
  timed catdd_disk "cat '$src' >/dev/null; $(dd_disk "$out/dd.bin" conv=fsync)"
  rm -f "$out/dd.bin"
  timed cli_disk "$(cli_cmd "$src" "$out/cli.twp")"
done
rm -f "$out/dd.bin"
same_utf8="n/a"
if [ -n "$shm" ]; then
  cat "$src_utf8" >/dev/null
  # The Shift-JIS source's run alternates with the twin's: the disk runs
  # above may leave the kernel writing back for a while, and a yardstick
  # taken before that would not meet it.
  for _ in $(seq "$runs"); do
    rm -f "$shm/cli-utf8.twp" "$shm/cli-sjis.twp"
    timed cli_sjis_pair "$(cli_cmd "$src" "$shm/cli-sjis.twp")"
    timed cli_utf8 "$(cli_cmd "$src_utf8" "$shm/cli-utf8.twp")"
  done
  cmp -s "$shm/cli-utf8.twp" "$shm/cli.twp" && same_utf8="identical (cmp)" || same_utf8="DIFFERENT"
  rm -f "$shm/cli-utf8.twp"
  cat "$src_utf8_lf" >/dev/null
  for _ in $(seq "$runs"); do
    rm -f "$shm/cli-utf8-lf.twp" "$shm/cli-sjis.twp"
    timed cli_sjis_pair "$(cli_cmd "$src" "$shm/cli-sjis.twp")"
    timed cli_utf8_lf "$(cli_cmd "$src_utf8_lf" "$shm/cli-utf8-lf.twp")"
  done
  rm -f "$shm/cli-sjis.twp"
  lf_pages=$(grep -c '^//Page//' "$shm/cli-utf8-lf.twp" || true)
  rm -f "$shm/cli-utf8-lf.twp"
fi

same="identical (cmp)"
cmp -s "$out/cli.twp" "$out/bench_write.twp" || same="DIFFERENT"
if [ -n "$shm" ]; then cmp -s "$out/cli.twp" "$shm/cli.twp" || same="DIFFERENT"; fi
py_line=""
if [ "${ROWQUILL_BENCH_PYTHON:-1}" != 0 ]; then
  py_line=$(python3 "$here/py_convert.py" "$src" "$out/py.twp" "$title" "$copyright" "$brk")
  cmp -s "$out/cli.twp" "$out/py.twp" || same="DIFFERENT"
  rm -f "$out/py.twp"
fi
rm -f "$out/bench_write.twp" ${shm:+"$shm/cli.twp"}

# --- the >= 2 GB source: peak memory of the streaming converter -------------
big_line=""
if [ "${ROWQUILL_BENCH_BIG:-1}" != 0 ]; then
  if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -lt 2000000000 ]; then
    echo "== generating $big (the benchmark source's data rows eleven times)"
    { head -n 1 "$src"; for _ in $(seq 11); do tail -n +2 "$src"; done; } >"$big.part"
    mv "$big.part" "$big"
  fi
  big_size=$(stat -c %s "$big")
  timed big "$(cli_cmd "$big" "$out/big.twp")"
  big_out=$(stat -c %s "$out/big.twp")
  big_pages=$(grep -c '^//Page//' "$out/big.twp" || true)
  rm -f "$out/big.twp"
  big_line=yes
fi

# --- report ------------------------------------------------------------------
report() {
  local kernel_mbs cli_shm_w catdd_shm_w cli_disk_w catdd_disk_w
  echo "source          $(mib "$size") MiB, $lines lines; project file $(mib "$out_bytes") MiB"
  echo "                figure                          | yardstick                         | ratio   | goal"
  for k in $(sed -n 's/splitter=\([^ ]*\).*/\1/p' <<<"$split_out" | grep -v bytewise); do
    kernel_mbs=$(split_field "$k" mb_per_s)
    # The goal is the wide path's; the portable kernel is the fallback for
    # processors without one, held to the same fields, not to the speed.
    goal="(fallback)"
    [ "$k" != portable ] && goal=">= 1000 MB/s $(verdict "$kernel_mbs >= 1000")"
    printf "split %-9s %6s MB/s (%6.3f s, cpu %5.3f) | byte-at-a-time %5s MB/s          | %5.2fx  | %s\n" \
      "$k" "$kernel_mbs" "$(split_field "$k" seconds)" "$(split_field "$k" cpu)" "$(split_field bytewise mb_per_s)" \
      "$(ratio "$kernel_mbs" "$(split_field bytewise mb_per_s)")" "$goal"
  done
  echo "                every kernel gives the byte-at-a-time splitter's fields and lines: $same_split"
  printf "load            %6s MB/s (%6.3f s, cpu %5.3f) | csv.reader %7.3f s                | %5.2f   | >= 700 MB/s %s\n" \
    "$(mbs "$size" "$load_wall")" "$load_wall" "$load_cpu" "$pyread_wall" "$(ratio "$load_wall" "$pyread_wall")" \
    "$(verdict "$(mbs "$size" "$load_wall") >= 700")"
  echo "load memory     peak $(mib "$peak") MiB | 1.5 x file + idle $(mib "$idle") = $(mib "$mem_limit") MiB |" \
       "$(ratio "$peak" "$mem_limit")    | <= 1    $(verdict "$peak <= $mem_limit")"
  printf "utf-8 load      %6.3f s (cpu %5.3f)              | Shift-JIS load %6.3f s (cpu %5.3f) | %5.2f | <= 1.25 %s\n" \
    "$(field utf8_seconds "$enc_line")" "$(field utf8_cpu "$enc_line")" "$(field sjis_seconds "$enc_line")" \
    "$(field sjis_cpu "$enc_line")" "$(field ratio "$enc_line")" "$(verdict "$(field ratio "$enc_line") <= 1.25")"
  printf "utf-8 LF quoted %6.3f s (cpu %5.3f)              | Shift-JIS load %6.3f s (cpu %5.3f) | %5.2f | <= 1.4  %s\n" \
    "$(field utf8_seconds "$enc_lf_line")" "$(field utf8_cpu "$enc_lf_line")" "$(field sjis_seconds "$enc_lf_line")" \
    "$(field sjis_cpu "$enc_lf_line")" "$(field ratio "$enc_lf_line")" "$(verdict "$(field ratio "$enc_lf_line") <= 1.4")"
  if [ -n "$gui_line" ]; then
    printf "window open     %6.3f s (OK to first paint)      | load on a thread   %6.3f s       | %5.2f   | <= 1.2  %s\n" \
      "$(field window_seconds "$gui_line")" "$(field load_seconds "$gui_line")" "$(field ratio "$gui_line")" \
      "$(verdict "$(field ratio "$gui_line") <= 1.2")"
    printf "                (for reference)                  | load, window's thread %6.3f s    | %5.2f   |\n" \
      "$(field main_load_seconds "$gui_line")" "$(field main_ratio "$gui_line")"
  fi
  printf "write (window)  %6.3f s                         | dd conv=fsync %6.3f s            | %5.2f   | <= 2    %s\n" \
    "$write_wall" "$(med ddw walls)" "$(ratio "$write_wall" "$(med ddw walls)")" \
    "$(verdict "$(ratio "$write_wall" "$(med ddw walls)") <= 2")"
  echo "write memory    growth while writing $(mib "$growth") MiB (goal <= 16 MiB): $(verdict "$growth <= 16 * 1048576")"
  if [ -n "$shm" ]; then
    cli_shm_w=$(med cli_shm walls); catdd_shm_w=$(med catdd_shm walls)
    printf "cli to tmpfs    %6.3f s (cpu %5.3f)              | cat + dd     %6.3f s (cpu %5.3f) | %5.2f   | <= 2    %s\n" \
      "$cli_shm_w" "$(med cli_shm cpus)" "$catdd_shm_w" "$(med catdd_shm cpus)" "$(ratio "$cli_shm_w" "$catdd_shm_w")" \
      "$(verdict "$(ratio "$cli_shm_w" "$catdd_shm_w") <= 2")"
  fi
  cli_disk_w=$(med cli_disk walls); catdd_disk_w=$(med catdd_disk walls)
  printf "cli to disk     %6.3f s (cpu %5.3f)              | cat + dd fsync %6.3f s (cpu %5.3f) | %5.2f | <= 1.3  %s\n" \
    "$cli_disk_w" "$(med cli_disk cpus)" "$catdd_disk_w" "$(med catdd_disk cpus)" "$(ratio "$cli_disk_w" "$catdd_disk_w")" \
    "$(verdict "$(ratio "$cli_disk_w" "$catdd_disk_w") <= 1.3")"
  local rss; rss=$(med cli_disk rss)
  echo "cli memory      peak $(calc "printf \"%.1f\", $rss / 1024") MiB on the $(mib "$size") MiB source | 32 MiB |" \
       "$(calc "printf \"%.2f\", $rss / 32768")    | <= 1    $(verdict "$rss <= 32768")"
  if [ -n "$big_line" ]; then
    local brss; brss=$(med big rss)
    echo "cli memory      peak $(calc "printf \"%.1f\", $brss / 1024") MiB on a $(mib "$big_size") MiB source" \
         "($big_pages pages, $(mib "$big_out") MiB written in $(med big walls) s) | 32 MiB |" \
         "$(calc "printf \"%.2f\", $brss / 32768")    | <= 1    $(verdict "$brss <= 32768")"
  fi
  if [ -n "$py_line" ]; then
    echo "cli vs python   $(med cli_disk walls) s | py_convert.py $(field seconds "$py_line") s |" \
         "$(ratio "$(field seconds "$py_line")" "$(med cli_disk walls)")x faster | >= 10x" \
         "$(verdict "$(ratio "$(field seconds "$py_line")" "$(med cli_disk walls)") >= 10")"
  fi
  if [ -n "$shm" ]; then
    local u_w s_w; u_w=$(med cli_utf8 walls); s_w=$(med cli_sjis_pair walls)
    printf "cli utf-8 twin  %6.3f s (cpu %5.3f, peak %s MiB) | cli on Shift-JIS %6.3f s         | %5.2f   | <= 1.25 %s; same bytes: %s\n" \
      "$u_w" "$(med cli_utf8 cpus)" "$(calc "printf \"%.1f\", $(med cli_utf8 rss) / 1024")" "$s_w" "$(ratio "$u_w" "$s_w")" \
      "$(verdict "$(ratio "$u_w" "$s_w") <= 1.25")" "$same_utf8"
    u_w=$(med cli_utf8_lf walls)
    printf "cli utf-8 LF    %6.3f s (cpu %5.3f, peak %s MiB) | cli on Shift-JIS %6.3f s         | %5.2f   | pages: %s (source: %s)\n" \
      "$u_w" "$(med cli_utf8_lf cpus)" "$(calc "printf \"%.1f\", $(med cli_utf8_lf rss) / 1024")" "$s_w" "$(ratio "$u_w" "$s_w")" \
      "$lf_pages" "$((lines - 1))"
  fi
  echo "same bytes      rowquill-cli (tmpfs, disk), the window's writer${py_line:+ and py_convert.py}: $same;" \
       "UTF-8 twin and Shift-JIS source give the same table: $([ "$(field same "$enc_line")" = 1 ] && echo yes || echo NO)"
  echo "load average    at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}
echo "== results (medians of $runs runs; rowquill-cli against cat + dd: of at least 9; the window: of at least 15; the UTF-8 load and its Shift-JIS yardstick: best of at least 9)"
report | tee "$data/results.txt"
[ "$same" = "identical (cmp)" ] && [ "$same_split" = yes ] && [ "$same_utf8" != DIFFERENT ] &&
  [ "$(field same "$enc_line")" = 1 ] && { [ -z "$shm" ] || [ "$lf_pages" = "$((lines - 1))" ]; }
