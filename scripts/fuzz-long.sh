#!/usr/bin/env bash
# fuzz-long.sh [BUILD_DIR] [RUNS]
# Runs every fuzz target of a fuzz build (-DPELLMARK_FUZZ=ON) for RUNS
# executions each (default 10^7; PELLMARK_FUZZ_RUNS overrides), or for
# PELLMARK_FUZZ_TIME seconds each when that is set, on a scratch copy of the
# kept corpus. Every crash, leak or timeout input is copied into
# tests/fuzz/corpus/<name>/crashes/, where the native build replays it as a
# regression test; the target is then restarted for the executions left, up
# to five times. Exits non-zero when any target failed or was missing.
# PELLMARK_FUZZ_TARGETS limits the run to some names (space-separated).
# For coverage guidance inside the engine, configure the fuzz build with
# -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/codec-fuzz}
runs=${2:-${PELLMARK_FUZZ_RUNS:-10000000}}
only=${PELLMARK_FUZZ_TARGETS:-}
seconds=${PELLMARK_FUZZ_TIME:-}
status=0
scratch=
trap '[ -n "$scratch" ] && rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  short=${name#fuzz_}
  if [ -n "$only" ] && [[ " $only " != *" $short "* ]]; then continue; fi
  bin=$(find "$build" -type f -name "$name" -perm -u+x 2>/dev/null | head -n 1)
  if [ -z "$bin" ]; then
    echo "== $short: no program $name in $build (build it first)"
    status=1
    continue
  fi
  corpus=$root/tests/fuzz/corpus/$short
  scratch=$(mktemp -d)
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null
  done_runs=0
  restarts=0
  started=$SECONDS
  if [ -n "$seconds" ]; then echo "== $short: $seconds seconds"; else echo "== $short: $runs executions"; fi
  while [ "$restarts" -le 5 ]; do
    if [ -n "$seconds" ]; then
      left=$((seconds - (SECONDS - started)))
      [ "$left" -gt 0 ] || break
      budget=(-max_total_time="$left")
    else
      left=$((runs - done_runs))
      [ "$left" -gt 0 ] || break
      budget=(-runs="$left")
    fi
    rc=0
    "$bin" "$scratch/corpus" "${budget[@]}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 >"$scratch/log" 2>&1 || rc=$?
    executed=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/log" | grep -o '[0-9]*$' | tail -n 1)
    done_runs=$((done_runs + ${executed:-0}))
    grep -E '^(#[0-9]+ *DONE|Done [0-9]+ runs)' "$scratch/log" | tail -n 1
    if [ "$rc" -eq 0 ]; then break; fi
    status=1
    restarts=$((restarts + 1))
    for f in "$scratch"/artifacts/*; do
      [ -e "$f" ] || continue
      mkdir -p "$corpus/crashes"
      cp "$f" "$corpus/crashes/" && echo "kept $corpus/crashes/$(basename "$f")"
      rm -f "$f"
    done
    grep -m 20 -E 'ERROR|SUMMARY|==[0-9]+==' "$scratch/log"
    # A crash before any counted execution would repeat forever.
    [ "${executed:-0}" -gt 0 ] || break
  done
  echo "== $short: $done_runs executions in $((SECONDS - started)) s"
  rm -rf "$scratch"
  scratch=
done
exit "$status"
