#!/usr/bin/env bash
# check-imports.sh DIR...
# Every Windows program we build must run from its own folder with nothing
# beside it: it may import only DLLs that Windows itself ships.
# setup.exe is held tighter: it is started from Downloads folders, where a
# planted DLL may wait beside it, so it imports statically only DLLs on the
# KnownDLLs list (always loaded from System32); everything else it loads at
# run time from System32 after locking the DLL search.
set -uo pipefail
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|uuid|comctl32|comdlg32|gdiplus|shlwapi|msvcrt|ucrtbase|api-ms-win-.*|version|winmm|ws2_32|bcrypt|ntdll|secur32|msimg32)\.dll$'
known_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|shlwapi|comctl32|msvcrt|api-ms-win-.*)\.dll$'
bad=0 count=0
while IFS= read -r exe; do
  count=$((count + 1))
  rule=$allowed why="which Windows does not ship"
  if [[ ${exe,,} == */setup.exe ]]; then
    rule=$known_dlls why="which is not a KnownDLL (load it at run time from System32)"
  fi
  while IFS= read -r dll; do
    if ! [[ ${dll,,} =~ $rule ]]; then
      echo "$exe imports $dll, $why"
      bad=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$@" -path '*/CMakeFiles' -prune -o -name '*.exe' -type f -print)
echo "checked the imports of $count programs"
exit $bad
