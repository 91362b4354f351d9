#!/usr/bin/env bash
# Builds the demo product's setup medium (examples/demo) into OUTPUT_DIR with
# pellmark-pack and verifies it with pellmark-arc t.
#
#   scripts/demo-medium.sh OUTPUT_DIR [pellmark-pack options...]
#
# PELLMARK_TOOLS   the tools build folder holding pack/pellmark-pack and
#                  arc/pellmark-arc; unset: they are built in build/demo-tools
# PELLMARK_SETUP_EXE  a setup.exe to put on the medium; unset: pellmark-pack
#                  takes the built one (its --help names where it looks) and
#                  stops when there is none, unless --no-setup-exe is passed
set -euo pipefail
if [[ $# -lt 1 || $1 == -h || $1 == --help ]]; then
  echo "usage: $0 OUTPUT_DIR [pellmark-pack options...]" >&2
  exit 2
fi
out=$1; shift
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$top/examples/demo"

if [[ -z ${PELLMARK_TOOLS:-} ]]; then
  build="$top/build/demo-tools"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLMARK_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${PELLMARK_JOBS:-2}" --target pellmark-pack pellmark-arc >/dev/null
  PELLMARK_TOOLS="$build/tools"
fi
pack="$PELLMARK_TOOLS/pack/pellmark-pack"
arc="$PELLMARK_TOOLS/arc/pellmark-arc"

setup_args=()
if [[ -n ${PELLMARK_SETUP_EXE:-} ]]; then setup_args=(--setup-exe "$PELLMARK_SETUP_EXE"); fi

"$pack" "${setup_args[@]}" "$@" "$demo/payload" "$demo/install.cfg" "$demo/files.map" "$out"
"$arc" t "$out"
