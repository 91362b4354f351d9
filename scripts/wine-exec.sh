#!/usr/bin/env bash
# Runs one Windows x86_64 program under Wine for CTest. scripts/wine-env.sh
# sets up the prefix, display and user; without it this refuses, so a test
# never touches the machine's own Wine prefix.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${PELLMARK_WINE_READY:-}" ]; then
  echo "wine-exec.sh: run under scripts/wine-env.sh (no test prefix is set up)" >&2
  exit 125
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree,mshtml="
if [ -n "${PELLMARK_WINE_USER:-}" ] && [ "$(id -u)" = 0 ]; then
  exec setpriv --reuid="$(id -u "$PELLMARK_WINE_USER")" --regid="$(id -g "$PELLMARK_WINE_USER")" \
    --clear-groups -- /usr/lib/wine/wine64 "$@"
fi
exec /usr/lib/wine/wine64 "$@"
