#!/usr/bin/env bash
# Builds all three configurations and runs every test tier:
#   native    GoogleTest on the portable engine and tools, fuzz corpora replayed (a Release build)
#   asan      the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz      a few seconds of libFuzzer per target (clang)
#   wine      the Windows x86_64 tests under Wine, in a throw-away prefix
#   i686      the shipped 32-bit Windows build, Release: built, not run (no 32-bit kernel support here)
# Every configuration is built with PELLMARK_WERROR=ON: here, and only here,
# a compiler warning fails the build.
# Prints each tier's CTest summary and a total; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=${PELLMARK_JOBS:-$(nproc)}
build=${PELLMARK_BUILD_DIR:-$top/build}

scripts/deps.sh || { echo "test: installing dependencies failed" >&2; exit 1; }

step() { printf '\n=== %s ===\n' "$*"; }
configure_and_build() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DPELLMARK_WERROR=ON "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 ||
    { grep -E -B2 -A8 'error|FAILED' "$dir.build.log" | head -80; return 1; }
}

mkdir -p "$build"
failed_steps=()
passed=0 failed=0
summary=""

# Reads a tier's CTest log into the totals; status is CTest's exit code.
record() {  # tier, status
  local tier=$1 status=$2 log="$build/$1.ctest.log" line
  grep -E -A40 '^The following tests FAILED|\*\*\*Failed|\*\*\*Timeout|Exception:' "$log" | head -120
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  echo "$tier: ${line:-no CTest summary}"
  summary+="  $tier: ${line:-no CTest summary}"$'\n'
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  [ "$status" -eq 0 ] || failed_steps+=("$tier tests")
}
run_ctest() {  # tier, ctest args...
  local tier=$1; shift
  ctest "$@" --output-on-failure --timeout 600 >"$build/$tier.ctest.log" 2>&1
  record "$tier" $?
}

step "native build"
if configure_and_build "$build/native" -DCMAKE_BUILD_TYPE=Release; then
  step "native tests"
  run_ctest native --test-dir "$build/native" -j "$jobs"
else failed_steps+=("native build"); fi

step "sanitizer build (ASan + UBSan)"
if configure_and_build "$build/asan" -DCMAKE_BUILD_TYPE=Debug -DPELLMARK_SANITIZE=address,undefined; then
  step "sanitizer tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest asan --test-dir "$build/asan" -j "$jobs"
else failed_steps+=("sanitizer build"); fi

step "fuzz build (clang, libFuzzer)"
if CC=clang CXX=clang++ configure_and_build "$build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DPELLMARK_FUZZ=ON -DPELLMARK_SANITIZE=address,undefined; then
  step "fuzz smoke runs"
  run_ctest fuzz --test-dir "$build/fuzz" -j "$jobs"
else failed_steps+=("fuzz build"); fi

step "Windows x86_64 build"
if configure_and_build "$build/win64" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64-wine.cmake"; then
  step "Windows tests under Wine"
  PELLMARK_WINE_ACCESS="$build" scripts/wine-env.sh ctest --test-dir "$build/win64" --output-on-failure --timeout 600 \
    >"$build/wine.ctest.log" 2>&1
  record wine $?
else failed_steps+=("Windows x86_64 build"); fi

step "Windows i686 build (built, not run)"
if configure_and_build "$build/win32" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"; then
  echo "i686: built $(find "$build/win32" -path '*/CMakeFiles' -prune -o -name '*.exe' -print | wc -l) programs"
else failed_steps+=("Windows i686 build"); fi

step "Windows programs import only system DLLs"
scripts/check-imports.sh "$build/win64" "$build/win32" || failed_steps+=("Windows imports")

step "summary"
printf '%s' "$summary"
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "failed: ${failed_steps[*]}"
  [ "$failed" -gt 0 ] || failed=${#failed_steps[@]}
fi
echo "total: $passed passed, $failed failed"
[ ${#failed_steps[@]} -eq 0 ]
