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
checked="includes"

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
      checked="$checked, sources"
      shift 2
      ;;
    --archive)
      archive=$2 nm=$3
      shift 3
      # The C runtime's functions are imported too (__imp_toupper ...); a hit
      # is an import that one of the Windows libraries provides (its name,
      # zero-terminated, is in that library's symbol table).
      imports=$("$nm" -u "$archive" | awk '$NF ~ /^__imp_/ { print $NF }' | sort -u)
      hits=
      for name in $imports; do
        for lib in "$@"; do
          if LC_ALL=C grep -qaP "\x00\Q$name\E\x00" "$lib"; then hits="$hits$name ($(basename "$lib"))"$'\n'; fi
        done
      done
      [ -n "$hits" ] && fail "The engine library calls Windows DLL functions:" "$hits"
      [ $# -eq 0 ] || [ ! -r "$1" ] && fail "No import library to check against:" "$*"
      checked="$checked, library imports"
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
echo "engine/ is portable (checked: $checked)"
