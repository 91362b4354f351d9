#!/usr/bin/env bash
# Segmented-set figures: expanding a floppy-sized -lh5- set of a ~20 MB mixed
# payload (MB/s, against the raw -lh5- decode of the same members), the peak
# heap of that expansion, and building the same medium (MB/s). Builds Release
# with the benchmarks in build/seg-bench and prints the medians of
# repeated runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLMARK_BENCH_DIR:-$top/build/seg-bench}
reps=${PELLMARK_BENCH_REPS:-5}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLMARK_BENCH=ON -DPELLMARK_TESTS=OFF >/dev/null
cmake --build "$build" -j "${PELLMARK_JOBS:-2}" --target segment_bench >/dev/null

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bench/segment_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$json"

python3 - "$json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
med = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
def mbs(name): return med[name]["bytes_per_second"] / 1e6
expand, raw, build = mbs("BM_ExpandSet/real_time"), mbs("BM_RawLh5Decode/real_time"), mbs("BM_BuildMedium/iterations:1/real_time")
e = med["BM_ExpandSet/real_time"]
print(f"payload:               {e['payload_MB']:.1f} MB in {int(e['segments'])} segments of 1440000 bytes")
print(f"expand set:            {expand:8.1f} MB/s")
print(f"raw -lh5- decode:      {raw:8.1f} MB/s")
print(f"expand / raw decode:   {100 * expand / raw:8.1f} %   (target >= 80 %)")
print(f"peak heap, expanding:  {e['peak_heap_MB']:8.2f} MB  (target <= 16 MB)")
print(f"build medium:          {build:8.1f} MB/s")
PY
