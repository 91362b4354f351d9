#!/usr/bin/env bash
# The portable engine must not include Windows headers: it is built and tested
# natively, and the Win32 layer is the only place that talks to the system.
cd "$(dirname "$0")/.."
hits=$(grep -rnEi '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows|win[a-z0-9]*|shlobj|shellapi|shlwapi|objbase|ole2|commctrl|commdlg|gdiplus|tchar|io|direct)\.h[>"]' engine/ || true)
if [ -n "$hits" ]; then
  echo "Windows headers in the portable engine:"
  echo "$hits"
  echo "1 failed"
  exit 1
fi
echo "engine/ includes no Windows headers"
