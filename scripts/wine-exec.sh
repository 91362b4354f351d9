#!/usr/bin/env bash
# wine-exec.sh PROGRAM.exe [ARGS...]    runs a Windows x86_64 program under Wine
# wine-exec.sh --world COMMAND [ARGS...] runs a command that starts such programs
#
# CTest's emulator for the Windows tests. Inside scripts/wine-env.sh it runs
# in that Wine world; otherwise it first makes a throw-away world of its own
# (scripts/wine-env.sh), so a test never touches the machine's own Wine prefix
# and tests that each run in their own world can run side by side.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WINEPREFIX:-}" ] || [ -z "${PELLMARK_WINE_READY:-}" ]; then
  exec "$here/wine-env.sh" "$here/wine-exec.sh" "$@"
fi
if [ "${1:-}" = --world ]; then
  shift
  exec "$@"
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
