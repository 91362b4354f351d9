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
if [ "$(id -u)" = 0 ]; then
  case "${PELLMARK_WINE_AS:-}" in
    user:*) u=${PELLMARK_WINE_AS#user:}
            exec setpriv --reuid="$(id -u "$u")" --regid="$(id -g "$u")" --clear-groups -- /usr/lib/wine/wine64 "$@" ;;
    nodac)  exec setpriv --bounding-set=-dac_override,-dac_read_search,-fowner -- /usr/lib/wine/wine64 "$@" ;;
  esac
fi
exec /usr/lib/wine/wine64 "$@"
