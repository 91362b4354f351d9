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
# folder and enough data for several segments. A third holds names in many
# scripts (Latin-1, Central European, Greek, Cyrillic, Japanese, an emoji and
# a full-width letter, which UTF-16 and UTF-8 put in different orders) with a
# UTF-8 install.cfg that starts with a byte order mark; a fourth is written
# in code page 1252 (--code-page 1252), a fifth in code page 932.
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

# Packs payload with install.cfg and the file map given (extra options after
# them) with both tools; "@OUT@" in an option stands for the tool's own output
# folder. Compares every output file.
pack_both() {  # name payload install.cfg file-map [options...]
  local name=$1 payload=$2 cfg=$3 map=$4; shift 4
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
       "$payload" "$cfg" "$map" "$linux_out" >"$root/$name.linux.log" 2>&1; then
    echo "$name: the Linux pellmark-pack failed:" >&2; cat "$root/$name.linux.log" >&2; return 1
  fi
  if ! TZ=XYZ+11 SOURCE_DATE_EPOCH=$epoch "$wine_exec" "$windows_pack" -q --setup-exe "$(windows_path "$setup_exe")" \
       "${wine_args[@]}" "$(windows_path "$payload")" "$(windows_path "$cfg")" \
       "$(windows_path "$map")" "$(windows_path "$wine_out")" >"$root/$name.wine.log" 2>&1; then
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
pack_both demo "$root/demo" "$demo/install.cfg" "$demo/files.map" --one-file @OUT@/setup-one.exe
[ -s "$root/linux/demo/setup-one.exe" ] || { echo "demo: no one-file setup written" >&2; exit 1; }

make_payload "$root/extras"
printf 'kept\n' >"$root/extras/docs/.keep"
printf 'read only\n' >"$root/extras/docs/locked.txt"
head -c 60000 /dev/urandom >"$root/extras/docs/noise.bin"
mkdir "$root/extras/docs/empty"
touch -d "@$((epoch - 86400 + 1))" "$root/extras/docs/locked.txt"
chmod a-w "$root/extras/docs/locked.txt"
pack_both extras "$root/extras" "$demo/install.cfg" "$demo/files.map" --segment-size 16384 -m lzh
[ -f "$root/linux/extras/disk.004" ] || { echo "extras: expected at least 4 segments" >&2; exit 1; }

# Files named as given, each holding its own name, dated for the test.
make_named() {  # folder name...
  local folder=$1 n; shift
  for n in "$@"; do
    mkdir -p "$folder/$(dirname "$n")"
    printf '%s\r\n' "$n" >"$folder/$n"
    touch -d "@$((epoch - 86400))" "$folder/$n"
  done
}
printf 'Installation Directory\t/\n' >"$root/all.map"

world=("café.txt" "Łódź/plan.txt" "Ελληνικά.txt" "Кириллица/файл.txt" "日本語/説明.txt" "😀.txt" "Ａ.txt" "license.txt")
make_named "$root/world" "${world[@]}"
printf '\xEF\xBB\xBF[Setup Screen]\r\nText Line 1=Café Łódź Ελλάδα Россия 日本 😀\r\n' >"$root/world.cfg"
pack_both world "$root/world" "$root/world.cfg" "$root/all.map" --one-file @OUT@/setup-one.exe
for n in "${world[@]}"; do
  grep -qF "${n//\//\\}" "$root/linux/world/finstall.cfg" || { echo "world: $n missing from finstall.cfg" >&2; exit 1; }
done
[ -s "$root/linux/world/setup-one.exe" ] || { echo "world: no one-file setup written" >&2; exit 1; }

western=("café.txt" "Æble/øl.txt" "Über.txt" "license.txt")
make_named "$root/western" "${western[@]}"
printf '\xEF\xBB\xBF[Setup Screen]\r\nText Line 1=Café Über\r\n' >"$root/western.cfg"
pack_both western "$root/western" "$root/western.cfg" "$root/all.map" --code-page 1252 --one-file @OUT@/setup-one.exe
grep -qF $'C:\\caf\xe9.txt' "$root/linux/western/finstall.cfg" ||
  { echo "western: finstall.cfg not in code page 1252" >&2; exit 1; }

# Code page 932, whose second bytes may be that of "\": iconv on Linux and
# Windows' own conversion must give the same bytes.
japanese=("表/ソ.txt" "日本語.txt" "ソcon.txt" "license.txt")
make_named "$root/japanese" "${japanese[@]}"
printf '[Setup Screen]\r\nText Line 1=表示ソフト\r\n' >"$root/japanese.cfg"
pack_both japanese "$root/japanese" "$root/japanese.cfg" "$root/all.map" --code-page 932
grep -qF $'\t\x95\x5c\tC:\\\x95\x5c\\\x83\x5c.txt' "$root/linux/japanese/finstall.cfg" ||
  { echo "japanese: finstall.cfg not in code page 932" >&2; exit 1; }
