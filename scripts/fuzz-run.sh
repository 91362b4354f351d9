#!/usr/bin/env bash
# fuzz-run.sh FUZZER CORPUS_DIR SECONDS
# Runs a libFuzzer program for SECONDS (PELLMARK_FUZZ_SECONDS overrides) on a
# scratch copy of the kept corpus. A crash input is copied into the kept
# corpus's crashes/ folder so it becomes a regression input.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=${PELLMARK_FUZZ_SECONDS:-$3}
[ -n "$seconds" ] || seconds=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/artifacts"
[ -d "$corpus" ] && cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null || true
status=0
"$fuzzer" "$scratch/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 >"$scratch/log" 2>&1 || status=$?
tail -n 5 "$scratch/log"
if [ "$status" -ne 0 ]; then
  mkdir -p "$corpus/crashes"
  for f in "$scratch"/artifacts/*; do [ -e "$f" ] && cp "$f" "$corpus/crashes/" && echo "kept $corpus/crashes/$(basename "$f")"; done
  grep -m 20 -E 'ERROR|SUMMARY|==[0-9]+==' "$scratch/log" || true
  exit "$status"
fi
