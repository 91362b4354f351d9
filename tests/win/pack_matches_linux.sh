#!/usr/bin/env bash
# The Linux pellmark-pack and the Windows pellmark-pack.exe under Wine, both
# with SOURCE_DATE_EPOCH set, must write byte-identical media from the demo
# product. Run by CTest in the Wine tier, all of it in one Wine world
# (scripts/wine-exec.sh --world):
#
#   pack_matches_linux.sh WINE_EXEC WINDOWS_PACK_EXE LINUX_PACK SETUP_EXE DEMO_DIR
#
# The payload is a copy of the demo's with chosen dates: some files older
# than the epoch (their own dates must be read the same way, in UTC), the
# rest newer (clamped). The two tools run in time zones 25 hours apart, so a
# date read in local time shows. A second medium adds what differs between
# file systems: a dot file (hidden under Windows), a read-only file, an empty
# folder and enough data for several segments.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 WINE_EXEC WINDOWS_PACK_EXE LINUX_PACK SETUP_EXE DEMO_DIR" >&2
  exit 2
fi
wine_exec=$1 windows_pack=$2 linux_pack=$3 setup_exe=$4 demo=$5

if [ ! -x "$linux_pack" ]; then
  echo "no Linux pellmark-pack at $linux_pack: build the native tools first" \
       "(cmake --build build/native --target pellmark-pack), or set PELLMARK_NATIVE_PACK" >&2
  exit 1
fi

epoch=1700000000                  # 2023-11-14 22:13:20 UTC
older=("readme.txt" "docs/tips.txt")

root=$(mktemp -d "${TMPDIR:-/tmp}/pellmark-pack-match.XXXXXX")
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
chmod 755 "$root"

# Wine's C:\ work is not ours; it reaches this folder through Z:.
windows_path() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); printf 'Z:%s' "${p//\//\\}"; }

# A copy of the demo payload dated for the test.
make_payload() {  # folder
  cp -R "$demo/payload" "$1"
  find "$1" -type f -exec touch -d "@$((epoch + 86400))" {} +
  for f in "${older[@]}"; do touch -d "@$((epoch - 400 * 86400 + 7))" "$1/$f"; done
}

# Packs payload with both tools (extra options after it); "@OUT@" in an option
# stands for the tool's own output folder. Compares every output file.
pack_both() {  # name payload [options...]
  local name=$1 payload=$2; shift 2
  local linux_out="$root/linux/$name" wine_out="$root/wine/$name"
  mkdir -p "$linux_out" "$wine_out"
  # Wine may run as an unprivileged user: its output folder must be its own.
  chmod 777 "$wine_out"
  local linux_args=() wine_args=() a
  for a in "$@"; do
    linux_args+=("${a//@OUT@/$linux_out}")
    wine_args+=("${a//@OUT@/$(windows_path "$wine_out")}")
  done
  if ! TZ=XYZ-14 SOURCE_DATE_EPOCH=$epoch "$linux_pack" -q --setup-exe "$setup_exe" "${linux_args[@]}" \
       "$payload" "$demo/install.cfg" "$demo/files.map" "$linux_out" >"$root/$name.linux.log" 2>&1; then
    echo "$name: the Linux pellmark-pack failed:" >&2; cat "$root/$name.linux.log" >&2; return 1
  fi
  if ! TZ=XYZ+11 SOURCE_DATE_EPOCH=$epoch "$wine_exec" "$windows_pack" -q --setup-exe "$(windows_path "$setup_exe")" \
       "${wine_args[@]}" "$(windows_path "$payload")" "$(windows_path "$demo/install.cfg")" \
       "$(windows_path "$demo/files.map")" "$(windows_path "$wine_out")" >"$root/$name.wine.log" 2>&1; then
    echo "$name: pellmark-pack.exe under Wine failed:" >&2; cat "$root/$name.wine.log" >&2; return 1
  fi
  local linux_files wine_files
  linux_files=$(cd "$linux_out" && find . -type f | LC_ALL=C sort)
  wine_files=$(cd "$wine_out" && find . -type f | LC_ALL=C sort)
  if [ "$linux_files" != "$wine_files" ]; then
    echo "$name: the media hold different files" >&2
    diff <(echo "$linux_files") <(echo "$wine_files") >&2 || true
    return 1
  fi
  if [ -z "$linux_files" ] || [ ! -f "$linux_out/disk.001" ] || ! cmp -s "$setup_exe" "$linux_out/setup.exe"; then
    echo "$name: no complete medium (disk.001 and setup.exe) in $linux_out" >&2; return 1
  fi
  local f differ=0
  while read -r f; do
    if ! cmp "$linux_out/$f" "$wine_out/$f" >&2; then differ=1; fi
  done <<<"$linux_files"
  [ $differ -eq 0 ] || { echo "$name: the Linux and the Windows medium differ" >&2; return 1; }
  echo "$name: $(echo "$linux_files" | wc -l) files identical"
}

make_payload "$root/demo"
pack_both demo "$root/demo" --one-file @OUT@/setup-one.exe
[ -s "$root/linux/demo/setup-one.exe" ] || { echo "demo: no one-file setup written" >&2; exit 1; }

make_payload "$root/extras"
printf 'kept\n' >"$root/extras/docs/.keep"
printf 'read only\n' >"$root/extras/docs/locked.txt"
head -c 60000 /dev/urandom >"$root/extras/docs/noise.bin"
mkdir "$root/extras/docs/empty"
touch -d "@$((epoch - 86400 + 1))" "$root/extras/docs/locked.txt"
chmod a-w "$root/extras/docs/locked.txt"
pack_both extras "$root/extras" --segment-size 16384 -m lzh
[ -f "$root/linux/extras/disk.004" ] || { echo "extras: expected at least 4 segments" >&2; exit 1; }
