#!/usr/bin/env bash
# bench-members.sh [REPEATS]
# How reading a medium grows with its member count: media of 2,500, 5,000,
# 10,000, 20,000 and 40,000 tiny generated files (a few bytes each, in 50
# folders), built with the native Release pellmark-pack, then
# `pellmark-arc l`, `t` and `x` of each medium, medians of REPEATS runs
# (default 5). Each size's time is also given against the half size's: 2 is
# linear, 4 quadratic. PELLMARK_BENCH_COUNTS="2500 5000" measures other sizes.
# Builds in PELLMARK_BENCH_DIR (default build/bench-members); the media are
# kept beside it in <that folder>-media and made again when this script or
# pellmark-pack changes.
set -euo pipefail
repeats=${1:-5}
[[ $repeats =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [REPEATS]" >&2; exit 2; }
counts=${PELLMARK_BENCH_COUNTS:-2500 5000 10000 20000 40000}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLMARK_BENCH_DIR:-$top/build/bench-members}

if ! { cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLMARK_TESTS=OFF &&
       cmake --build "$build" -j "${PELLMARK_JOBS:-2}" --target pellmark-pack pellmark-arc; } >"$build.log" 2>&1; then
  echo "bench-members: the build in $build failed:" >&2; tail -30 "$build.log" >&2; exit 1
fi

python3 - "$repeats" "$counts" "$build" "$build-media" "$0" <<'PY'
import hashlib, os, shutil, statistics, subprocess, sys, time

repeats, counts, build, media, script = int(sys.argv[1]), [int(c) for c in sys.argv[2].split()], *sys.argv[3:]
pack = os.path.join(build, 'tools/pack/pellmark-pack')
arc = os.path.join(build, 'tools/arc/pellmark-arc')

def digest(path):
    return hashlib.sha256(open(path, 'rb').read()).hexdigest()

# The media depend on this script and on pellmark-pack only.
stamp = digest(script) + digest(pack)
os.makedirs(media, exist_ok=True)
stamp_file = os.path.join(media, 'stamp')
if not os.path.exists(stamp_file) or open(stamp_file).read() != stamp:
    shutil.rmtree(media)
    os.makedirs(media)
    open(stamp_file, 'w').write(stamp)

def medium(n):
    """The medium of n tiny files, made when missing."""
    root = os.path.join(media, str(n))
    done = os.path.join(root, 'medium', 'disk.001')
    if os.path.exists(done):
        return os.path.join(root, 'medium')
    shutil.rmtree(root, ignore_errors=True)
    for i in range(n):
        folder = os.path.join(root, 'payload', f'dir{i % 50:02d}')
        os.makedirs(folder, exist_ok=True)
        open(os.path.join(folder, f'file{i:05d}.txt'), 'w').write(f'tiny file {i}\n')
    open(os.path.join(root, 'install.cfg'), 'w').write('bench\r\n')
    open(os.path.join(root, 'files.map'), 'w').write('Installation Directory\t./\n')
    r = subprocess.run([pack, '--no-setup-exe', '-q', '--fixed-time', os.path.join(root, 'payload'),
                        os.path.join(root, 'install.cfg'), os.path.join(root, 'files.map'),
                        os.path.join(root, 'medium')], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit(f'pellmark-pack failed: {r.stderr.decode(errors="replace")}')
    return os.path.join(root, 'medium')

def run(command, path, out):
    args = [arc, command, path] + (['-o', out] if command == 'x' else [])
    shutil.rmtree(out, ignore_errors=True)
    t = time.perf_counter()
    r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit(f'pellmark-arc {command} failed: {r.stderr.decode(errors="replace")}')
    return wall

commands = ['l', 't', 'x']
med = {}
for n in counts:
    path = medium(n)
    out = os.path.join(media, 'out')
    for c in commands:
        med[c, n] = statistics.median(run(c, path, out) for _ in range(repeats))
    shutil.rmtree(out, ignore_errors=True)

print(f'pellmark-arc on media of tiny files, medians of {repeats} runs (s); '
      f'in brackets against the half size (2 linear, 4 quadratic):')
print('  members   ' + ''.join(f'{"arc " + c:>18}' for c in commands))
for n in counts:
    cells = []
    for c in commands:
        ratio = f'({med[c, n] / med[c, n // 2]:4.1f})' if (c, n // 2) in med and med[c, n // 2] > 0 else ' ' * 6
        cells.append(f'{med[c, n]:10.3f} {ratio}')
    print(f'  {n:7d}   ' + ''.join(f'{cell:>18}' for cell in cells))
PY
