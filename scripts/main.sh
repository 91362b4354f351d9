#!/usr/bin/env bash
# The main job: builds everything and runs the most complete user-facing path
# there is: build the demo product's setup medium with pellmark-pack (which
# puts the built Windows x86_64 setup.exe on it), verify every archive of it
# with pellmark-arc, natively and with the Windows build of the tool under
# Wine, then run setup.exe from the medium under Wine, walk to the summary
# page with the keyboard (setup-walk), install the product and finish, with a
# PNG screenshot of every page; it prints the installation folder and the
# uninstall log, then uninstalls the product through its uninstall entry and
# checks that the folder and the entry are gone. The medium lands in out/demo-medium, the screenshots in
# out/screenshots. Wine shows setup.exe on the user's display when DISPLAY is
# set and usable, else on a private Xvfb display.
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
# The native pellmark-pack takes the x86_64 setup.exe by default: the one the
# walk below can run here.
build_config "$build/main-native" -DCMAKE_BUILD_TYPE=Release -DPELLMARK_PACK_SETUP_EXES="$build/main-win64/setup/setup.exe"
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

shots="$out/screenshots"
rm -rf "$shots" && mkdir -p "$shots"
where="a private Xvfb display"
if [[ -n ${DISPLAY:-} ]] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then where="display $DISPLAY"; fi
echo "== setup.exe from the medium under Wine on $where: keyboard walk to the summary, install, finish, uninstall"
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }
if ! PELLMARK_WINE_USER_DISPLAY=1 PELLMARK_ARTEFACTS="$shots" PELLMARK_WINE_ACCESS="$build:$out" \
  timeout 180 scripts/wine-env.sh scripts/wine-exec.sh "$build/main-win64/tests/win/driver/setup-walk.exe" \
  "$(windows_path "$medium")" "$(windows_path "$shots")"; then
  echo "main: the walk through setup.exe failed" >&2
  exit 1
fi
echo "main: the screenshots of every page:"
found=0
for png in "$shots"/*.png; do [[ -f $png ]] && { echo "  $png"; found=$((found + 1)); }; done
# The install page may pass too quickly to be caught; every other page is shot.
[[ $found -ge 8 ]] || { echo "main: expected at least 8 screenshots, found $found" >&2; exit 1; }
