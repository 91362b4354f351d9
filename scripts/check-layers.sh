#!/usr/bin/env bash
# The portable engine must not include Windows headers or the Win32 layer: it
# is built and tested natively, and the Win32 layer is the only place that
# talks to the system. Without arguments the sources are checked; the build
# can be checked as well:
#   --sources FILE     FILE lists the engine library's source files, one a
#                      line: none may lie below win32/
#   --archive LIB NM IMPORTLIB...
#                      the engine's static library LIB (read with the nm
#                      program NM) may not import any function that the
#                      Windows import libraries IMPORTLIB... provide
cd "$(dirname "$0")/.."
root=$(pwd)
failed=0

fail() {
  echo "$1"
  echo "$2"
  failed=1
}

hits=$(grep -rnEi '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows|win[a-z0-9]*|shlobj|shellapi|shlwapi|objbase|ole2|commctrl|commdlg|gdiplus|tchar|io|direct)\.h[>"]' engine/ || true)
[ -n "$hits" ] && fail "Windows headers in the portable engine:" "$hits"
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"win32/' engine/ || true)
[ -n "$hits" ] && fail "The portable engine includes the Win32 layer:" "$hits"

while [ $# -gt 0 ]; do
  case "$1" in
    --sources)
      hits=$(grep -E "^($root/)?win32/" "$2" || true)
      [ -n "$hits" ] && fail "The engine library compiles Win32 layer sources:" "$hits"
      shift 2
      ;;
    --archive)
      archive=$2 nm=$3
      shift 3
      imports=$("$nm" -u "$archive" | awk '$NF ~ /^__imp_/ { print $NF }' | sort -u)
      provided=$(for lib in "$@"; do "$nm" --defined-only "$lib" 2>/dev/null; done |
        awk '$NF ~ /^__imp_/ { print $NF }' | sort -u)
      hits=$(comm -12 <(echo "$imports") <(echo "$provided"))
      [ -n "$hits" ] && fail "The engine library calls Windows DLL functions:" "$hits"
      [ -z "$provided" ] && fail "No import library could be read:" "$*"
      set --
      ;;
    *)
      echo "unknown argument: $1"
      exit 2
      ;;
  esac
done

if [ $failed -ne 0 ]; then
  echo "1 failed"
  exit 1
fi
echo "the engine includes and links nothing of the Win32 layer"
