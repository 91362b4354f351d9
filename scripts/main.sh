#!/usr/bin/env bash
# The main job: builds everything and runs the most complete user-facing path
# there is. Today: build the demo product's setup medium with pellmark-pack,
# list it, and verify every archive of it with pellmark-arc, natively and with
# the Windows build of the tool under Wine. The medium lands in out/demo-medium.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=${PELLMARK_JOBS:-$(nproc)}
build=${PELLMARK_BUILD_DIR:-$top/build}
out=${PELLMARK_OUT_DIR:-$top/out}

scripts/deps.sh

build_config() {  # dir, cmake args...
  local dir=$1; shift
  echo "== building $(basename "$dir")"
  cmake -S "$top" -B "$dir" -G Ninja -DPELLMARK_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}
build_config "$build/main-native" -DCMAKE_BUILD_TYPE=Release
build_config "$build/main-win64" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64-wine.cmake"
build_config "$build/main-win32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"

arc="$build/main-native/tools/arc/pellmark-arc"
medium="$out/demo-medium"
echo "== building the demo medium into $medium"
rm -rf "$medium"
PELLMARK_TOOLS="$build/main-native/tools" scripts/demo-medium.sh "$medium"

echo "== the medium"
ls -l "$medium"
"$arc" l "$medium"
echo "== verifying natively"
"$arc" t "$medium"
echo "== verifying with the Windows x86_64 tool under Wine"
PELLMARK_WINE_ACCESS="$build:$out" scripts/wine-env.sh scripts/wine-exec.sh "$build/main-win64/tools/arc/pellmark-arc.exe" t "Z:$medium"
echo "== the shipped 32-bit programs"
find "$build/main-win32" -maxdepth 3 -name '*.exe' -printf '  %p (%s bytes)\n'
echo "main: demo medium built and verified: $medium"
