#!/usr/bin/env bash
# bench-peers.sh [REPEATS]
# Times our codecs against independent LHA tools on one ~20 MB corpus:
#   -lh5- decode : ours (codec_bench raw decode 4) vs `lhasa t` and `7zz t`
#                  on the same -lh5- stream (made by jlha);
#   method 2     : our LZHUF decode vs lhasa's -lh1- decode of the same stream
#                  (our method-2 stream placed in an -lh1- member: the jlha
#                  front end cannot write -lh1-);
#   -lh5- encode : ours vs jlha, with jlha's JVM start-up (compressing a
#                  1-byte file) subtracted;
#   medium build : pellmark-pack (every core, and one thread) building the
#                  medium of the corpus split into files of 100 KB to 1 MB,
#                  vs jlha `-lh5-` archiving the same folder (wall time, its
#                  start-up included), and the CPU time per byte of both packs.
# Each timing is a whole process run, repeated REPEATS times (default 5);
# medians of wall time and of CPU time (user + system of the process and its
# children) are printed with the three ratios on both. Our codec yields the
# processor at every 8 KiB buffer refill and flush, as the codec contract asks;
# on a busy machine that costs wall time the peers do not pay, so the CPU
# ratios are the ones that compare the coders themselves. Builds bench/codec_bench and
# pellmark-pack in build/bench, rebuilt when the sources changed.
set -euo pipefail
repeats=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/build/bench/bench/codec_bench
pack=$root/build/bench/tools/pack/pellmark-pack
for tool in jlha lhasa 7zz python3; do
  command -v "$tool" >/dev/null || { echo "bench-peers: $tool is not installed" >&2; exit 2; }
done
# Always brought up to date: a stale build would time old code.
cmake -S "$root" -B "$root/build/bench" -G Ninja -DPELLMARK_BENCH=ON -DPELLMARK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench" -j2 --target codec_bench pellmark-pack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - "$work" "$bench" "$repeats" "$pack" <<'PY'
import hashlib, os, random, statistics, struct, subprocess, sys, time

work, bench, repeats, pack = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

# ---- corpus: ~10 MB generated text, ~10 MB of system binaries (sorted, so the
# same machine always gives the same bytes)
rng = random.Random(20261215)
vocab = []
for _ in range(3000):
    n = rng.choice([2, 3, 3, 4, 5, 5, 6, 7, 8, 9, 11])
    vocab.append(''.join(rng.choice('etaoinshrdlucmfwypvbgkqjxz') for _ in range(n)))
weights = [1.0 / (i + 1) for i in range(len(vocab))]
text = []
size = 0
while size < 10_000_000:
    words = rng.choices(vocab, weights, k=12)
    line = ' '.join(words) + rng.choice(['.', ',', '', ';']) + '\r\n'
    text.append(line)
    size += len(line)
text = ''.join(text).encode()[:10_000_000]
binary = bytearray()
for d in ('/usr/bin', '/usr/lib/x86_64-linux-gnu', '/usr/lib'):
    if not os.path.isdir(d):
        continue
    for name in sorted(os.listdir(d)):
        p = os.path.join(d, name)
        if os.path.islink(p) or not os.path.isfile(p):
            continue
        sz = os.path.getsize(p)
        if 4096 <= sz <= 2_000_000:
            with open(p, 'rb') as f:
                binary += f.read()
        if len(binary) >= 10_000_000:
            break
    if len(binary) >= 10_000_000:
        break
binary = bytes(binary[:10_000_000])
corpus = bytearray()
for i in range(0, 10_000_000, 1_000_000):  # interleave 1 MB pieces
    corpus += text[i:i + 1_000_000] + binary[i:i + 1_000_000]
corpus = bytes(corpus)
open('corpus.bin', 'wb').write(corpus)
open('one.bin', 'wb').write(b'x')
print(f'corpus: {len(corpus)} bytes (text {len(text)}, binaries {len(binary)})')

def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        sys.exit(f'failed: {cmd}\n{r.stdout.decode(errors="replace")}{r.stderr.decode(errors="replace")}')
    return r.stdout

def timed(cmd):
    """Runs cmd once; returns (wall seconds, CPU seconds)."""
    t = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f'failed: {cmd}\n{p.stderr.read().decode(errors="replace")}')
    return wall, usage.ru_utime + usage.ru_stime

def median_time(cmd, before=None):
    walls, cpus = [], []
    for _ in range(repeats):
        if before:
            before()
        w, c = timed(cmd)
        walls.append(w)
        cpus.append(c)
    return statistics.median(walls), statistics.median(cpus)

def crc16(data):
    crc = 0
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
        table.append(c)
    for b in data:
        crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    return crc

def level0_member(name, method, packed, original):
    h = method + struct.pack('<IIIBBB', len(packed), len(original), 0x5A8F6000, 0x20, 0, len(name)) + name
    h += struct.pack('<H', crc16(original))
    return bytes([len(h), sum(h) & 0xFF]) + h + packed

def first_member(archive):
    a = open(archive, 'rb').read()
    h = a[0]
    assert a[20] == 0, 'expected a level-0 header'
    method = a[2:7]
    packed = struct.unpack('<I', a[7:11])[0]
    return method, a[2 + h:2 + h + packed]

# ---- -lh5- decode: the same stream (made by jlha) through the three decoders
run(['jlha', 'a0o5', 'peer.lzh', 'corpus.bin'])
method, stream = first_member('peer.lzh')
assert method == b'-lh5-', method
open('peer.lh5', 'wb').write(stream)
out = run([bench, 'raw', 'decode', '4', str(len(corpus)), 'peer.lh5', 'check.bin'])
assert open('check.bin', 'rb').read() == corpus, 'our decoder disagrees with jlha'
os.remove('check.bin')
print(f'-lh5- stream by jlha: {len(stream)} bytes ({100.0 * len(stream) / len(corpus):.1f}%)')

ours_dec = median_time([bench, 'raw', 'decode', '4', str(len(corpus)), 'peer.lh5'])
lhasa_dec = median_time(['lhasa', 't', 'peer.lzh'])
sz_dec = median_time(['7zz', 't', 'peer.lzh'])

# ---- method 2 decode vs lhasa's -lh1- decode of the same stream
run([bench, 'raw', 'encode', '2', 'corpus.bin', 'ours.m2'])
m2 = open('ours.m2', 'rb').read()
open('lh1.lzh', 'wb').write(level0_member(b'corpus.bin', b'-lh1-', m2, corpus) + b'\0')
run(['lhasa', 't', 'lh1.lzh'])  # lhasa checks the CRC: the stream is a valid -lh1- member
ours_m2 = median_time([bench, 'raw', 'decode', '2', str(len(corpus)), 'ours.m2'])
lhasa_lh1 = median_time(['lhasa', 't', 'lh1.lzh'])

# ---- -lh5- encode: ours vs jlha minus its start-up
def rm(*names):
    def f():
        for n in names:
            if os.path.exists(n):
                os.remove(n)
    return f
ours_enc = median_time([bench, 'raw', 'encode', '4', 'corpus.bin', 'ours.lh5'])
ours_stream = open('ours.lh5', 'rb').read()
digest = hashlib.sha256(ours_stream).hexdigest()[:16]
open('ours.lzh', 'wb').write(level0_member(b'corpus.bin', b'-lh5-', ours_stream, corpus) + b'\0')
run(['lhasa', 't', 'ours.lzh'])
jlha_enc = median_time(['jlha', 'a0o5', 'j.lzh', 'corpus.bin'], before=rm('j.lzh'))
jlha_start = median_time(['jlha', 'a0o5', 'e.lzh', 'one.bin'], before=rm('e.lzh'))
jlha_net = tuple(max(a - b, 1e-6) for a, b in zip(jlha_enc, jlha_start))
jlha_size = len(first_member('j.lzh')[1])
print(f'-lh5- stream by us: {len(ours_stream)} bytes ({100.0 * len(ours_stream) / len(corpus):.1f}%), '
      f'sha256 {digest}; by jlha: {jlha_size} bytes')

# ---- medium build: the corpus as files of 100 KB to 1 MB in a folder
tree_rng = random.Random(7)
os.makedirs('payload/tree')
at = 0
while at < len(corpus):
    n = tree_rng.randint(100_000, 1_000_000)
    open(os.path.join('payload/tree', f'part{at:09d}.bin'), 'wb').write(corpus[at:at + n])
    at += n
open('install.cfg', 'w').write('bench\r\n')
open('files.map', 'w').write('Installation Directory\ttree/\n')
import shutil
def fresh(name):
    return lambda: shutil.rmtree(name, ignore_errors=True)
def pack_cmd(threads):
    return [pack, '--no-setup-exe', '-q', '--fixed-time', '--segment-size', '1440000'] + \
           (['--threads', str(threads)] if threads else []) + ['payload', 'install.cfg', 'files.map', 'medium']
run(pack_cmd(1)); one_sets = {n: open(os.path.join('medium', n), 'rb').read() for n in os.listdir('medium')}
fresh('medium')()
run(pack_cmd(0)); par_sets = {n: open(os.path.join('medium', n), 'rb').read() for n in os.listdir('medium')}
assert one_sets == par_sets, 'the medium differs between one thread and every core'
pack_par = median_time(pack_cmd(0), before=fresh('medium'))
pack_one = median_time(pack_cmd(1), before=fresh('medium'))
def rm_tree_lzh():
    if os.path.exists('tree.lzh'):
        os.remove('tree.lzh')
jlha_tree = median_time(['jlha', 'a0o5', 'tree.lzh', 'payload/tree'], before=rm_tree_lzh)
medium_bytes = sum(len(v) for v in par_sets.values())
tree_files = len(os.listdir('payload/tree'))

mb = len(corpus) / 1e6
def line(name, t):
    print(f'  {name:<34} {t[0] * 1000:9.1f} ms {mb / t[0]:7.1f} MB/s   {t[1] * 1000:9.1f} ms {mb / t[1]:7.1f} MB/s')
print(f'\nmedians of {repeats} runs (whole processes, {mb:.1f} MB of plain data):')
print(f'  {"":<34} {"wall":>9}    {"":>12}   {"CPU":>9}')
line('-lh5- decode, ours', ours_dec)
line('-lh5- decode, lhasa t', lhasa_dec)
line('-lh5- decode, 7zz t', sz_dec)
line('method 2 decode, ours', ours_m2)
line('-lh1- decode, lhasa t', lhasa_lh1)
line('-lh5- encode, ours', ours_enc)
line('-lh5- encode, jlha (less start-up)', jlha_net)
print(f'  (jlha total {jlha_enc[0] * 1000:.1f} ms wall / {jlha_enc[1] * 1000:.1f} ms CPU, '
      f'start-up {jlha_start[0] * 1000:.1f} ms wall / {jlha_start[1] * 1000:.1f} ms CPU)')
try:
    print(f'  load average: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores')
except OSError:
    pass
def ratio(peer, ours, i):
    return peer[i] / ours[i]
print('\nratios (throughput, ours / peer):     wall      CPU')
print(f'  -lh5- decode vs 7zz          : {ratio(sz_dec, ours_dec, 0):6.2f}x  {ratio(sz_dec, ours_dec, 1):6.2f}x  (target >= 1.5)')
print(f'  -lh5- decode vs lhasa        : {ratio(lhasa_dec, ours_dec, 0):6.2f}x  {ratio(lhasa_dec, ours_dec, 1):6.2f}x')
print(f'  LZHUF decode vs lhasa -lh1-  : {ratio(lhasa_lh1, ours_m2, 0):6.2f}x  {ratio(lhasa_lh1, ours_m2, 1):6.2f}x')
print(f'  -lh5- encode vs jlha         : {ratio(jlha_net, ours_enc, 0):6.2f}x  {ratio(jlha_net, ours_enc, 1):6.2f}x  (target >= 2)')

print(f'\nmedium build: {tree_files} files of 100 KB to 1 MB, {mb:.1f} MB, segments of 1440000 bytes '
      f'({medium_bytes} bytes written, the same on one thread and every core); medians of {repeats} runs:')
print(f'  {"":<34} {"wall":>9}    {"":>12}   {"CPU":>9}')
line('pellmark-pack, every core', pack_par)
line('pellmark-pack --threads 1', pack_one)
line('jlha a0o5 of the folder', jlha_tree)
ns = 1e9 / len(corpus)
print(f'  wall, pellmark-pack / jlha        : {pack_par[0] / jlha_tree[0]:6.2f}x  (target <= 0.5)')
print(f'  wall, pellmark-pack / jlha less start-up: {pack_par[0] / max(jlha_tree[0] - jlha_start[0], 1e-6):6.2f}x')
print(f'  CPU per byte, pellmark-pack       : {pack_one[1] * ns:6.1f} ns one thread, {pack_par[1] * ns:6.1f} ns every core')
PY
