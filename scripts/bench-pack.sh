#!/usr/bin/env bash
# bench-pack.sh [REPEATS]
# Peak resident memory of the native Release pellmark-pack building a medium
# of a ~1 MB payload (10 files) and of a ~200 MB payload (2,000 files of about
# 100 KB in 200 folders, text and binaries mixed), medians of REPEATS runs
# (default 3). The payload is generated the same way on every run, in seconds.
# Goal: the 200 MB build peaks at most 64 MB above the 1 MB one, plus the
# members in flight (a few per thread). Builds pellmark-pack in build/bench.
set -euo pipefail
repeats=${1:-3}
[ -x /usr/bin/time ] || { echo "bench-pack: /usr/bin/time is not installed" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
pack=$root/build/bench/tools/pack/pellmark-pack
cmake -S "$root" -B "$root/build/bench" -G Ninja -DPELLMARK_BENCH=ON -DPELLMARK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench" -j2 --target pellmark-pack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$pack" "$repeats" <<'PY'
import os, random, shutil, statistics, subprocess, sys, time

work, pack, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.chdir(work)

# Pools the files are cut from: 2 MB of generated text, up to 8 MB of system
# binaries (sorted, so the same machine always gives the same bytes).
rng = random.Random(20261215)
vocab = [''.join(rng.choice('etaoinshrdlucmfwypvbgkqjxz') for _ in range(rng.randint(2, 10))) for _ in range(2000)]
lines = []
size = 0
while size < 2_000_000:
    line = ' '.join(rng.choices(vocab, k=12)) + '.\r\n'
    lines.append(line)
    size += len(line)
text_pool = ''.join(lines).encode()
binary_pool = bytearray()
for d in ('/usr/bin', '/usr/lib/x86_64-linux-gnu'):
    if os.path.isdir(d):
        for name in sorted(os.listdir(d)):
            p = os.path.join(d, name)
            if not os.path.islink(p) and os.path.isfile(p) and 4096 <= os.path.getsize(p) <= 2_000_000:
                binary_pool += open(p, 'rb').read()
            if len(binary_pool) >= 8_000_000:
                break
    if len(binary_pool) >= 8_000_000:
        break
if len(binary_pool) < 1_000_000:
    binary_pool += random.Random(1).randbytes(8_000_000)
binary_pool = bytes(binary_pool)

def payload(name, files, folders):
    total = 0
    for i in range(files):
        folder = os.path.join(name, 'payload', f'dir{i % folders:03d}')
        os.makedirs(folder, exist_ok=True)
        n = 90_000 + (i * 7919) % 20_000
        pool = text_pool if i % 2 == 0 else binary_pool
        at = (i * 104729) % (len(pool) - n)
        data = f'file {i}\n'.encode() + pool[at:at + n]
        open(os.path.join(folder, f'f{i:05d}.dat'), 'wb').write(data)
        total += len(data)
    open(os.path.join(name, 'install.cfg'), 'w').write('bench\r\n')
    with open(os.path.join(name, 'files.map'), 'w') as m:
        for f in range(folders):
            m.write(f'Installation Directory\tdir{f:03d}/\n')
    return total

def peak(name):
    """Median peak RSS (MB) and wall time (s) of building the medium of name.
    Measured by /usr/bin/time: a child forked from this script would count
    the script's own pages in its peak."""
    rss, walls = [], []
    for _ in range(repeats):
        shutil.rmtree(os.path.join(name, 'medium'), ignore_errors=True)
        t = time.perf_counter()
        r = subprocess.run(['/usr/bin/time', '-f', '%M', pack, '--no-setup-exe', '-q', '--fixed-time',
                            os.path.join(name, 'payload'), os.path.join(name, 'install.cfg'),
                            os.path.join(name, 'files.map'), os.path.join(name, 'medium')],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        walls.append(time.perf_counter() - t)
        if r.returncode != 0:
            sys.exit(f'pellmark-pack failed: {r.stderr.decode(errors="replace")}')
        rss.append(int(r.stderr.decode().split()[-1]) / 1024)
    return statistics.median(rss), statistics.median(walls)

t = time.perf_counter()
small = payload('small', 10, 2)
large = payload('large', 2000, 200)
made = time.perf_counter() - t
small_rss, small_wall = peak('small')
large_rss, large_wall = peak('large')
print(f'pellmark-pack peak RSS, medians of {repeats} runs (payloads made in {made:.1f} s), {os.cpu_count()} cores:')
print(f'  {small / 1e6:7.1f} MB payload,   10 files : {small_rss:7.1f} MB   ({small_wall:.2f} s)')
print(f'  {large / 1e6:7.1f} MB payload, 2000 files : {large_rss:7.1f} MB   ({large_wall:.2f} s)')
print(f'  difference                      : {large_rss - small_rss:7.1f} MB   (goal <= 64 MB plus the members in flight)')
PY
