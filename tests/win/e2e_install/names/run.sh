#!/usr/bin/env bash
# run.sh WINE_ENV WINE_EXEC TEST_PROGRAM LINUX_PACK SETUP_EXE [GTEST ARGS...]
# The scenarios of names outside ASCII: media built here on Linux by the Linux
# pellmark-pack from a payload whose files and folders are named in many
# scripts, then the test program run in a Wine world of its own whose user's
# profile (C:\users\Юзер Ωmega) lies outside every legacy code page. The media
# are handed over in PELLMARK_NAMES_MEDIA (a Z: path); a medium the pack could
# not build is left out, with the pack's message in <medium>.failed, and its
# scenario fails with that message.
set -uo pipefail
wine_env=$1 wine_exec=$2 program=$3 linux_pack=$4 setup_exe=$5
shift 5

if [ ! -x "$linux_pack" ]; then
  echo "no Linux pellmark-pack at $linux_pack: build the native tools first" \
       "(cmake --build build/native --target pellmark-pack), or set PELLMARK_NATIVE_PACK" >&2
  exit 1
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/pellmark-names.XXXXXX")
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
export LC_ALL=C.UTF-8

# The payload: a file in each script, in folders named in that script too.
payload=$root/payload
mkdir -p "$payload"
member() {  # path-in-payload: its bytes are its own name, so any mix-up shows
  mkdir -p "$payload/$(dirname "$1")"
  printf '%s\r\n' "$1" >"$payload/$1"
}
member 'café.txt'
member 'Łódź/Żółć.txt'
member 'Ελληνικά/αλφάβητο.txt'
member 'Кириллица/Файл данных.txt'
member '日本語/ファイル.txt'
member '絵文字 😀/笑顔😀.txt'
head -c 3000 /dev/zero | tr '\0' 'T' >"$payload/tool.exe"

cat >"$root/files.map" <<'MAP'
Installation Directory	café.txt
Installation Directory	tool.exe
Installation Directory	Łódź	Łódź/Żółć.txt
Installation Directory	Ελληνικά	Ελληνικά/αλφάβητο.txt
Installation Directory	Кириллица	Кириллица/Файл данных.txt
Installation Directory	日本語	日本語/ファイル.txt
Installation Directory	絵文字 😀	絵文字 😀/笑顔😀.txt
MAP

# install.cfg in UTF-8, CR LF, as a publisher's editor writes it today.
sed 's/$/\r/' >"$root/install.cfg" <<'CFG'
[Setup Screen]
Text Line 1="Ça Va Ünïcode Ωmega 1.0"
Text Line 2=Version 1.0
Main Directory=Ça Va
Under Program Files=1
ReStart Option=1
ReBoot Option=0
Launch Application=
Desktop Folder=Ça Va Ωmega
Display Desktop Options=1
[INI\Registry]
Count=3
INIREG 0=çava.ini,Réglages,Chemin,C:\Программы\Ça Va
INIREG 1=HKEY_LOCAL_MACHINE\Software\Ça Va,Ωmega,Dossier,Łódź 日本語
INIREG 2=HKEY_CURRENT_USER\Software\Ça Va,Ωmega,Benutzer,Юзер 😀
[Launch Applications]
[Desktop]
Ωmega Читать,<InstallDir>\Кириллица\Файл данных.txt,X,X,X,C:\tool.exe,Ça Va\Инструменты,C:\tool.exe
[Product]
Publisher=Ça Va Ωmega s.à r.l.
CFG

# The legacy medium: only what code page 1252 holds.
legacy=$root/legacy-payload
mkdir -p "$legacy"
printf 'café.txt\r\n' >"$legacy/café.txt"
printf 'Installation Directory\tcafé.txt\n' >"$root/legacy.map"
sed 's/$/\r/' >"$root/legacy.cfg" <<'CFG'
[Setup Screen]
Text Line 1="Café Légère 1.0"
Main Directory=Café Légère
Under Program Files=1
ReStart Option=1
Display Desktop Options=1
CFG

pack() {  # medium payload install.cfg map [options...]
  local name=$1 from=$2 cfg=$3 map=$4; shift 4
  if ! "$linux_pack" -q --setup-exe "$setup_exe" --segment-size 65536 "$@" "$from" "$cfg" "$map" "$root/$name" \
       >"$root/$name.log" 2>&1; then
    rm -rf "${root:?}/$name"
    { echo "the Linux pellmark-pack $* could not build it:"; cat "$root/$name.log"; } >"$root/$name.failed"
  fi
}
pack utf8 "$payload" "$root/install.cfg" "$root/files.map"
pack cp1252 "$legacy" "$root/legacy.cfg" "$root/legacy.map" --code-page 1252
chmod -R a+rX "$root"

windows_root="Z:${root//\//\\}"
PELLMARK_WINE_USER_NAME='Юзер Ωmega' PELLMARK_NAMES_MEDIA=$windows_root \
  PELLMARK_WINE_ACCESS="${PELLMARK_WINE_ACCESS:+$PELLMARK_WINE_ACCESS:}$root" \
  "$wine_env" "$wine_exec" "$program" "$@"
