#!/usr/bin/env bash
# Builds all three configurations and runs every test tier:
#   native    GoogleTest on the portable engine and tools, fuzz corpora replayed (a Release build)
#   asan      the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz      a few seconds of libFuzzer per target (clang)
#   wine      the Windows x86_64 tests under Wine, side by side, each test in
#             a throw-away Wine world of its own (PELLMARK_WINE_JOBS at a time,
#             by default half the cores, at least one)
#   i686      the shipped 32-bit Windows build, Release: built, not run (no 32-bit kernel support here)
# Every configuration is built with PELLMARK_WERROR=ON: here, and only here,
# a compiler warning fails the build.
# Prints each tier's CTest summary with its build and test wall times, and a
# total; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=${PELLMARK_JOBS:-$(nproc)}
# A Wine world (Xvfb, wineserver, the test and setup.exe) keeps about two
# cores busy: no more worlds at a time than the machine carries.
wine_jobs=${PELLMARK_WINE_JOBS:-$(( $(nproc) / 2 ))}
[ "$wine_jobs" -ge 1 ] 2>/dev/null || wine_jobs=1
build=${PELLMARK_BUILD_DIR:-$top/build}

scripts/deps.sh || { echo "test: installing dependencies failed" >&2; exit 1; }

step() { printf '\n=== %s ===\n' "$*"; }
built_in=0  # the last configure_and_build's wall time, seconds
configure_and_build() {  # dir, cmake args...
  local dir=$1 start=$SECONDS status=0; shift
  if ! cmake -S "$top" -B "$dir" -G Ninja -DPELLMARK_WERROR=ON "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1
  elif ! cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1; then
    grep -E -B2 -A8 'error|FAILED' "$dir.build.log" | head -80; status=1
  fi
  built_in=$((SECONDS - start))
  return $status
}

mkdir -p "$build"
failed_steps=()
passed=0 failed=0
summary=""

# Reads a tier's CTest log into the totals; status is CTest's exit code.
record() {  # tier, status, test seconds
  local tier=$1 status=$2 log="$build/$1.ctest.log" line times
  grep -E -A40 '^The following tests FAILED|\*\*\*Failed|\*\*\*Timeout|Exception:' "$log" | head -120
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  times="(build ${built_in} s, tests $3 s)"
  echo "$tier: ${line:-no CTest summary} $times"
  summary+="  $tier: ${line:-no CTest summary} $times"$'\n'
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  [ "$status" -eq 0 ] || failed_steps+=("$tier tests")
}
run_ctest() {  # tier, ctest args...
  local tier=$1 start=$SECONDS status; shift
  ctest "$@" --output-on-failure --timeout 600 >"$build/$tier.ctest.log" 2>&1
  status=$?
  record "$tier" $status $((SECONDS - start))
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
  step "Windows tests under Wine ($wine_jobs at a time, each in its own Wine world)"
  PELLMARK_WINE_ACCESS="$build" run_ctest wine --test-dir "$build/win64" -j "$wine_jobs"
else failed_steps+=("Windows x86_64 build"); fi

step "Windows i686 build (built, not run)"
if configure_and_build "$build/win32" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake"; then
  line="i686: built $(find "$build/win32" -path '*/CMakeFiles' -prune -o -name '*.exe' -print | wc -l) programs (build ${built_in} s)"
  echo "$line"
  summary+="  $line"$'\n'
else failed_steps+=("Windows i686 build"); fi

step "Windows programs import only system DLLs"
scripts/check-imports.sh "$build/win64" "$build/win32" || failed_steps+=("Windows imports")

step "summary"
printf '%s' "$summary"
if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "failed: ${failed_steps[*]}"
  [ "$failed" -gt 0 ] || failed=${#failed_steps[@]}
fi
echo "wall time: $SECONDS s in all"
echo "total: $passed passed, $failed failed"
[ ${#failed_steps[@]} -eq 0 ]
