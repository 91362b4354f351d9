#!/usr/bin/env bash
# wine-env.sh COMMAND [ARGS...]
# Runs COMMAND inside a throw-away Wine world: a fresh WINEPREFIX and HOME in a
# temporary folder, an Xvfb display, and a persistent wineserver (so each test
# program starts in a fraction of a second). Everything is torn down on exit,
# whatever COMMAND does; the exit status is COMMAND's. Worlds are independent:
# several can run side by side (scripts/wine-exec.sh makes one per test when
# CTest runs outside any world). Wine's own processes and Xvfb write to logs
# in the world, never to COMMAND's output, so a test's output pipe closes
# when the test ends.
#
# Started as root, Wine runs as an unprivileged user (pellmark-wine): Windows
# rights such as read-only files then hold as they do on Windows, and a test
# cannot write to the machine outside its prefix (Wine's Z: drive is the whole
# Linux file system). A 256 KiB file system is mapped as drive S: when
# it can be mounted, so full-disk behaviour can be tested for real.
set -uo pipefail

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)

root=$(mktemp -d "${TMPDIR:-/tmp}/pellmark-wine.XXXXXX")
chmod 755 "$root"
export WINEPREFIX="$root/prefix" HOME="$root/home"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree,mshtml="
mkdir -p "$HOME" "$WINEPREFIX"
# PELLMARK_WINE_USER_NAME: the Windows user's name in this world, say
# "Юзер Ωmega", so that C:\users\<name> (the profile, its Desktop, Start Menu
# and AppData) holds characters outside the legacy code pages. Wine takes the
# name from USER when each of its processes starts (wineboot names the profile
# folder after it, and a later process with another USER points the shell
# folders elsewhere), so it stays exported for the whole world.
if [ -n "${PELLMARK_WINE_USER_NAME:-}" ]; then
  export USER=$PELLMARK_WINE_USER_NAME LOGNAME=$PELLMARK_WINE_USER_NAME
fi

# Artefacts of the run (the end-to-end tests' screenshots) outlive the
# throw-away world: PELLMARK_ARTEFACTS, by default build/artefacts (or
# $PELLMARK_BUILD_DIR/artefacts). Tests read the variable; a Unix path is
# reached through Wine's Z: drive.
top=$(cd "$(dirname "$0")/.." && pwd)
export PELLMARK_ARTEFACTS=${PELLMARK_ARTEFACTS:-${PELLMARK_BUILD_DIR:-$top/build}/artefacts}
mkdir -p "$PELLMARK_ARTEFACTS" && PELLMARK_ARTEFACTS=$(cd "$PELLMARK_ARTEFACTS" && pwd)

# How Wine runs: as pellmark-wine when that user can reach the programs (the
# repository, PELLMARK_WINE_ACCESS, colon-separated, and the artefacts folder,
# which it is given); otherwise, say in a clone below /root, as root without
# the rights to override file permissions, so read-only files still hold.
as_user=()
if [ "$(id -u)" = 0 ]; then
  user=pellmark-wine
  # Worlds starting side by side: one of them adds the user.
  id "$user" >/dev/null 2>&1 ||
    flock "${TMPDIR:-/tmp}/pellmark-wine-user.lock" sh -c \
      "id '$user' >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin '$user'"
  drop=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups --)
  reachable=1
  IFS=: read -r -a paths <<<"$top:${PELLMARK_WINE_ACCESS:-}:$PELLMARK_ARTEFACTS"
  for p in "${paths[@]}"; do
    [ -n "$p" ] && { "${drop[@]}" test -x "$p" -a -r "$p" || reachable=; }
  done
  if [ -n "$reachable" ]; then
    chown -R "$user:" "$root" "$PELLMARK_ARTEFACTS"
    as_user=("${drop[@]}")
    export PELLMARK_WINE_AS="user:$user"
  else
    chown -R 0:0 "$PELLMARK_ARTEFACTS"
    as_user=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner --)
    export PELLMARK_WINE_AS=nodac
  fi
fi
wine() { "${as_user[@]}" "$WINE" "$@"; }
wineserver() { "${as_user[@]}" "$WINESERVER" "$@"; }

xvfb_pid= small=
cleanup() {
  wineserver -k >/dev/null 2>&1
  timeout 20 "${as_user[@]}" "$WINESERVER" -w >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$small" ] && umount "$small" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The display: with PELLMARK_WINE_USER_DISPLAY=1 and a usable DISPLAY, the
# user's own (Wine's user gets a copy of its X cookie); else one of our own,
# Xvfb picks a free number and tells it through a pipe.
if [ -n "${PELLMARK_WINE_USER_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
  cookie="$root/home/.Xauthority"
  xauth extract - "$DISPLAY" 2>/dev/null | XAUTHORITY="$cookie" xauth merge - 2>/dev/null
  touch "$cookie"
  [ -n "${as_user[*]}" ] && [ "${PELLMARK_WINE_AS:-}" != nodac ] && chown "$user:" "$cookie"
  export XAUTHORITY="$cookie"
else
  # With many worlds starting side by side Xvfb now and then gives up at
  # once ("server already running"): it then tries again.
  display=
  for _ in 1 2 3 4 5; do
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$root/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 300); do  # up to 30 s on a loaded machine
      if read -r -t 0.1 display <&"$fd"; then break; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
    done
    exec {fd}>&-
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    sleep "0.$((RANDOM % 9 + 1))"
  done
  if [ -z "$display" ]; then
    echo "wine-env: Xvfb did not start" >&2; cat "$root/xvfb.log" >&2; exit 1
  fi
  export DISPLAY=":$display"
fi

echo "wine-env: prefix $WINEPREFIX on display $DISPLAY${PELLMARK_WINE_AS:+ ($PELLMARK_WINE_AS)}" >&2
# Now and then, with many worlds starting and ending side by side, a fresh
# prefix fails to boot ("could not load kernel32.dll"): once, it is made
# again in a folder of another name.
booted=
for attempt in 1 2; do
  if timeout 180 "${as_user[@]}" "$WINE" wineboot -i >"$root/wineboot.log" 2>&1; then booted=1; break; fi
  [ "$attempt" = 2 ] && break
  echo "wine-env: wineboot failed, making the prefix again" >&2
  wineserver -k >/dev/null 2>&1
  timeout 20 "${as_user[@]}" "$WINESERVER" -w >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  export WINEPREFIX="$root/prefix-again"
  mkdir -p "$WINEPREFIX"
  [ -n "${as_user[*]}" ] && [ "${PELLMARK_WINE_AS:-}" != nodac ] && chown "$user:" "$WINEPREFIX"
done
if [ -z "$booted" ]; then
  echo "wine-env: wineboot failed" >&2; tail -20 "$root/wineboot.log" >&2; exit 1
fi
# Unmanaged windows: message boxes close at once without a window manager.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# The user's shell folders are links into $HOME; make them real folders in the prefix.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link" && "${as_user[@]}" mkdir -p "$link"; fi
done
# A tiny drive S: for full-disk tests, where mounting is allowed.
if [ "$(id -u)" = 0 ] && mkdir -p "$root/small" && mount -t tmpfs -o size=256k,mode=0777 tmpfs "$root/small" 2>/dev/null; then
  small="$root/small"
  ln -sfn "$small" "$WINEPREFIX/dosdevices/s:"
  export PELLMARK_SMALL_DRIVE='S:'
fi
wineserver -p >"$root/wineserver.log" 2>&1
wine wineboot >/dev/null 2>&1

# CTest ends a test that overruns its timeout by killing its process tree,
# so no trap runs here: a detached watcher then tears the world down (its
# persistent wineserver would otherwise live on).
main_pid=$$
( ( trap - EXIT INT TERM
    exec </dev/null >/dev/null 2>&1
    while kill -0 "$main_pid" 2>/dev/null; do sleep 2; done
    [ -d "$root" ] && cleanup ) & )

export PELLMARK_WINE_READY=1
"$@"
