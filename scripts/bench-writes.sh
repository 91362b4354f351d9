#!/usr/bin/env bash
# bench-writes.sh [REPEATS]
# How many bytes a silent setup writes for its payload: `setup.exe /S /D=FOLDER`
# under Wine from a medium of a generated 32 MB payload (160 files in 16
# folders, half text-like, half incompressible; floppy-sized segments), and
# the ratio of the bytes written to the payload's size. The floor is 2: the
# payload lands once in the work folder and once in the installation folder.
#
# Method: the bytes are the write_bytes of /proc/self/io of the measuring
# process, taken before and after each run: Linux adds the I/O counters of
# every reaped child (setup.exe through wine-exec.sh's exec chain, and what
# it starts) to its parent's, and write_bytes counts every page a process
# dirtied, also of a file deleted before it reached the disk (its
# cancelled_write_bytes are printed beside). Wine's wineserver is no child
# and writes no file data of the program. wchar (all bytes passed to write
# calls, pipes and sockets included) is printed as a cross-check, and the
# share of setup.exe and its configuration (copied into the work folder and
# the installation whatever the payload) beside it. The files must lie on a
# disk-backed file system (tmpfs counts nothing).
#
# PELLMARK_SETUP_EXE  the setup.exe to measure; unset: built Release in
#                     build/bench-win64 as bench-setup.sh does
# The native pellmark-pack is built Release in build/bench-native. The medium
# is made again in build/bench-writes for every run of this script (it holds
# the setup.exe measured). Runs inside scripts/wine-env.sh.
set -euo pipefail
repeats=${1:-3}
[[ $repeats =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [REPEATS]" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)

build() {  # build DIR TARGETS... -- CMAKE_ARGS...
  local dir=$1; shift
  local targets=()
  while [[ $1 != -- ]]; do targets+=("$1"); shift; done
  shift
  if ! { cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLMARK_TESTS=OFF "$@" &&
         cmake --build "$dir" -j "${PELLMARK_JOBS:-2}" --target "${targets[@]}"; } >"$dir.log" 2>&1; then
    echo "bench-writes: the build in $dir failed:" >&2; tail -30 "$dir.log" >&2; exit 1
  fi
}
mkdir -p "$top/build"
build "$top/build/bench-native" pellmark-pack --
setup_exe=${PELLMARK_SETUP_EXE:-}
if [[ -z $setup_exe ]]; then
  build "$top/build/bench-win64" setup -- -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64-wine.cmake"
  setup_exe="$top/build/bench-win64/setup/setup.exe"
fi
[[ -f $setup_exe ]] || { echo "bench-writes: no setup.exe at $setup_exe" >&2; exit 1; }

work="$top/build/bench-writes"
rm -rf "$work"
mkdir -p "$work"
python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(20270101)
words = [''.join(rng.choice('etaoinshrdlucmfwypvbgkqjxz') for _ in range(rng.randint(2, 9))) for _ in range(2000)]
payload = os.path.join(work, 'payload')
total = 0
for i in range(160):
    folder = os.path.join(payload, f'd{i // 10:02d}')
    os.makedirs(folder, exist_ok=True)
    size = 100_000 + rng.randrange(200_000)
    if i % 2:
        data = rng.randbytes(size)
    else:
        data = ' '.join(rng.choice(words) for _ in range(size // 4)).encode()[:size]
    open(os.path.join(folder, f'f{i:03d}.{"bin" if i % 2 else "txt"}'), 'wb').write(data)
    total += len(data)
open(os.path.join(work, 'install.cfg'), 'w', newline='\r\n').write(
    '[Setup Screen]\nText Line 1=Pellmark Writes Bench\nMain Directory=Pellmark Writes Bench\n'
    'ReBoot Option=0\nReStart Option=1\nLaunch Application=\n32Bit App=1\nUnder Program Files=1\n'
    'Display Desktop Options=0\n')
with open(os.path.join(work, 'files.map'), 'w') as f:
    for d in sorted(os.listdir(payload)):
        f.write(f'Installation Directory\t{d}\t{d}/\n')
PY
"$top/build/bench-native/tools/pack/pellmark-pack" -q --fixed-time --setup-exe "$setup_exe" "$work/payload" \
  "$work/install.cfg" "$work/files.map" "$work/medium" >/dev/null

cat >"$work/measure.py" <<'PY'
import os, shutil, statistics, subprocess, sys

repeats, top, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
medium, payload = os.path.join(work, 'medium'), os.path.join(work, 'payload')
wine_exec = os.path.join(top, 'scripts/wine-exec.sh')
prefix = os.environ['WINEPREFIX']
wine_as = os.environ.get('PELLMARK_WINE_AS', '')

def tree(folder):
    found = {}
    for dirpath, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(dirpath, n)
            found[os.path.relpath(p, folder).replace(os.sep, '/').lower()] = os.path.getsize(p)
    return found

payload_files = tree(payload)
payload_bytes = sum(payload_files.values())
medium_bytes = sum(tree(medium).values())

def io():
    fields = dict(line.split(': ') for line in open('/proc/self/io').read().splitlines() if line)
    return {k: int(v) for k, v in fields.items()}

def win_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')

KEY = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
def keys():
    r = subprocess.run([wine_exec, 'reg', 'query', KEY], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return {l.strip() for l in r.stdout.decode(errors='replace').splitlines() if l.strip().upper().startswith('HKEY')}

scratch = os.path.join(os.path.dirname(prefix), 'writes')
os.makedirs(scratch)
if wine_as.startswith('user:'):
    shutil.chown(scratch, wine_as[5:], wine_as[5:])
keys_before = keys()
runs = []
for _ in range(repeats):
    dest = os.path.join(scratch, 'installed')
    before = io()
    r = subprocess.run([wine_exec, win_path(os.path.join(medium, 'setup.exe')), '/S', '/D=' + win_path(dest)],
                       cwd=medium, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900)
    after = io()
    if r.returncode != 0:
        sys.exit(f'bench-writes: setup.exe /S ended with {r.returncode}:\n{r.stdout.decode(errors="replace")}')
    found = tree(dest)
    missing = [p for p, s in payload_files.items() if found.get(p) != s]
    if missing:
        sys.exit(f'bench-writes: {len(missing)} payload files missing or of the wrong size, e.g. {missing[:3]}')
    runs.append({k: after[k] - before[k] for k in ('write_bytes', 'cancelled_write_bytes', 'wchar')})
    # What a run writes beside the payload: setup.exe and the configuration,
    # once in the work folder and once (with the log) in the installation.
    own = sum(s for p, s in found.items() if p not in payload_files)
    own += sum(os.path.getsize(os.path.join(medium, n)) for n in ('setup.exe', 'install.cfg', 'finstall.cfg'))
    runs[-1]['own'] = own
    shutil.rmtree(dest)
    for key in keys() - keys_before:
        subprocess.run([wine_exec, 'reg', 'delete', key, '/f'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

med = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
print(f'payload {payload_bytes} bytes in {len(payload_files)} files; medium {medium_bytes} bytes')
print(f'setup.exe /S, medians of {repeats} runs:')
print(f'  write_bytes {med["write_bytes"]:.0f} ({med["cancelled_write_bytes"]:.0f} of them deleted before they '
      f'reached the disk), wchar {med["wchar"]:.0f}')
print(f'  written / payload: {med["write_bytes"] / payload_bytes:.2f}x  (wchar: {med["wchar"] / payload_bytes:.2f}x; '
      f'floor 2: work folder and installation)')
print(f'  of them setup.exe and its configuration in the work folder and the installation: {med["own"]:.0f}; '
      f'the rest / payload: {(med["write_bytes"] - med["own"]) / payload_bytes:.2f}x')
PY
export PELLMARK_WINE_ACCESS="$top/build${PELLMARK_WINE_ACCESS:+:$PELLMARK_WINE_ACCESS}"
exec "$top/scripts/wine-env.sh" python3 "$work/measure.py" "$repeats" "$top" "$work"
