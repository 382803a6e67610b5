#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) into build-fuzz/
# and runs each one for a bounded time on a scratch copy of its seed corpus.
#
#   scripts/fuzz.sh                     every target, 20 s each
#   scripts/fuzz.sh --seconds 600       every target, 10 minutes each
#   scripts/fuzz.sh --seconds 600 fuzz_profile fuzz_csvsplit
#   scripts/fuzz.sh --keep              also add new inputs to fuzz/corpus/
#   scripts/fuzz.sh --build-only        build the targets, run none
#
# Exits non-zero when any target finds a crash, a leak, a timeout or a broken
# invariant; the input that did it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
keep=0
build_only=0
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --seconds=*) seconds="${1#*=}"; shift ;;
    --keep) keep=1; shift ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  targets=(fuzz_csvsplit fuzz_source_table fuzz_profile fuzz_project_writer fuzz_utf8_kernels)
fi

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is needed (scripts/deps.sh installs it)" >&2
  exit 1
fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
if ((build_only)); then exit 0; fi

mkdir -p "$build/findings"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rowquill-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
for t in "${targets[@]}"; do
  corpus="$scratch/$t"
  mkdir -p "$corpus"
  cp -r "fuzz/corpus/$t/." "$corpus/" 2>/dev/null || true
  echo "== $t: ${seconds}s"
  if ! "$build/$t" "$corpus" \
        -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
        >"$build/$t.log" 2>&1; then
    echo "!! $t: finding, see $build/$t.log and $build/findings/" >&2
    tail -n 40 "$build/$t.log" >&2
    status=1
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/$t.log" | sed "s/^/   /"
  fi
  if ((keep)); then
    # Only inputs that add coverage go back into the seed corpus.
    "$build/$t" -merge=1 "fuzz/corpus/$t" "$corpus" >/dev/null 2>&1 || true
  fi
done
exit $status
