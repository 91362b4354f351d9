#!/usr/bin/env bash
# bench-setup.sh [REPEATS]
# What a setup run costs under Wine, against the floor of its copies, on a
# floppy-sized medium (segments of 1440000 bytes, all in the medium folder)
# of a generated 200 MB payload (2,000 files in 200 folders, text-like and
# binary-like, sizes varying):
#   install    : `setup.exe /S /D=FOLDER` started from the medium, wall time of
#                its process (exit code and installed tree checked; the
#                installation and its uninstall entry removed afterwards,
#                untimed), against the floor: `pellmark-arc.exe x` of the same
#                medium under Wine plus a `cp -r` of what it wrote;
#   first page : from starting setup.exe to its welcome page (less the two
#                one-second start timers), against `pellmark-arc.exe x`, both
#                timed in one run of bench/win's setup-first-page;
#   memory     : setup.exe's peak resident memory for the silent install of
#                the 200 MB medium and of a 1 MB medium of the same shape.
# Each of the REPEATS rounds (default 5) measures both sides; medians of wall
# time and CPU time (the Wine process's own, and the wineserver's share) are
# printed with the ratios and their goals. Builds Release in build/bench-native
# (pellmark-pack) and build/bench-win64 (setup.exe, pellmark-arc.exe,
# setup-first-page.exe); the media are cached in build/bench-setup and made
# again when this script or those programs change. Runs inside
# scripts/wine-env.sh (a throw-away prefix and Xvfb display).
set -euo pipefail
repeats=${1:-5}
[[ $repeats =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [REPEATS]" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in python3 Xvfb /usr/lib/wine/wine64 x86_64-w64-mingw32-g++-posix cmake ninja; do
  command -v "$tool" >/dev/null || { echo "bench-setup: $tool is not installed" >&2; exit 2; }
done

launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
build() {  # build DIR TARGETS... -- CMAKE_ARGS...; output kept in DIR.log for a failure
  local dir=$1; shift
  local targets=()
  while [[ $1 != -- ]]; do targets+=("$1"); shift; done
  shift
  echo "bench-setup: building ${targets[*]} in $dir" >&2
  if ! { cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLMARK_TESTS=OFF "${launchers[@]}" "$@" &&
         cmake --build "$dir" -j "${PELLMARK_JOBS:-2}" --target "${targets[@]}"; } >"$dir.log" 2>&1; then
    echo "bench-setup: the build in $dir failed:" >&2; tail -30 "$dir.log" >&2; exit 1
  fi
}
mkdir -p "$top/build"
build "$top/build/bench-native" pellmark-pack --
build "$top/build/bench-win64" setup pellmark-arc setup-first-page -- -DPELLMARK_BENCH=ON \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-x86_64-wine.cmake"

cache="$top/build/bench-setup"
mkdir -p "$cache"
export PELLMARK_WINE_ACCESS="$top/build${PELLMARK_WINE_ACCESS:+:$PELLMARK_WINE_ACCESS}"
# The measuring program is written to a file: Wine's start-up must not read
# it from standard input.
cat >"$cache/bench_setup.py" <<'PY'
import hashlib, itertools, json, os, random, re, shutil, statistics, subprocess, sys, threading, time

repeats, top, cache, script = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
native, win = os.path.join(top, 'build/bench-native'), os.path.join(top, 'build/bench-win64')
pack = os.path.join(native, 'tools/pack/pellmark-pack')
setup_exe = os.path.join(win, 'setup/setup.exe')
arc_exe = os.path.join(win, 'tools/arc/pellmark-arc.exe')
driver_exe = os.path.join(win, 'bench/win/setup-first-page.exe')
wine_exec = os.path.join(top, 'scripts/wine-exec.sh')
prefix = os.environ['WINEPREFIX']
wine_as = os.environ.get('PELLMARK_WINE_AS', '')
START_TIMERS_S = 2.0  # the two one-second timers of setup.exe's start

def fail(message):
    sys.exit(f'bench-setup: {message}')

# ---- the media, cached while this script and the programs stay the same

def file_digest(path, h=None):
    h = h or hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h

def media_stamp():
    h = hashlib.sha256()
    for p in (script, pack, setup_exe):
        file_digest(p, h)
    return h.hexdigest()

def pools():
    """An 8 MB text-like pool (words, lines) and an 8 MB binary-like pool
    (random bytes, a quarter of the 512-byte blocks a repeating record)."""
    rng = random.Random(20261215)
    vocab = [''.join(rng.choice('etaoinshrdlucmfwypvbgkqjxz') for _ in range(rng.choice([2, 3, 4, 5, 6, 7, 9, 11])))
             for _ in range(3000)]
    cumulative = list(itertools.accumulate(1.0 / (i + 1) for i in range(len(vocab))))
    words = rng.choices(vocab, cum_weights=cumulative, k=1_500_000)  # about 9 MB of text
    text = '.\r\n'.join(' '.join(words[i:i + 12]) for i in range(0, len(words), 12)).encode()[:8 << 20]
    binary = bytearray(rng.randbytes(8 << 20))
    record = bytes(range(64)) * 8
    for at in range(0, len(binary), 2048):
        binary[at:at + 512] = record
    return text, bytes(binary)

def make_payload(folder, total, text, binary):
    """2,000 files in 200 folders, sizes varying around total / 2000; even
    files text-like, odd ones binary-like. Returns the manifest: relative
    path -> (size, sha256)."""
    rng = random.Random(total)
    weights = [rng.lognormvariate(0, 0.8) for _ in range(2000)]
    scale = total / sum(weights)
    sizes = [max(1, int(w * scale)) for w in weights]
    sizes[-1] += total - sum(sizes)
    manifest = {}
    for i, size in enumerate(sizes):
        pool = text if i % 2 == 0 else binary
        rel = f'd{i // 10:03d}/f{i:04d}.{"txt" if i % 2 == 0 else "bin"}'
        os.makedirs(os.path.join(folder, os.path.dirname(rel)), exist_ok=True)
        data = bytearray()
        while len(data) < size:
            at = rng.randrange(len(pool))
            data += pool[at:at + size - len(data)]
        with open(os.path.join(folder, rel), 'wb') as f:
            f.write(data)
        manifest[rel] = (size, hashlib.sha256(data).hexdigest())
    return manifest

INSTALL_CFG = """[Setup Screen]
Text Line 1=Pellmark Bench Product
Text Line 2=A generated payload
ReBoot Option=0
ReStart Option=1
Launch Application=
Main Directory=Pellmark Bench Product
16Bit App=0
32Bit App=1
Under Program Files=1
Display Desktop Options=0
"""

def make_medium(name, total, text, binary):
    out = os.path.join(cache, name)
    stamp = media_stamp()
    stamp_file = os.path.join(out, 'stamp')
    if os.path.exists(stamp_file) and open(stamp_file).read() == stamp:
        return out, json.load(open(os.path.join(out, 'manifest.json')))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    payload = os.path.join(out, 'payload')
    t = time.perf_counter()
    manifest = make_payload(payload, total, text, binary)
    with open(os.path.join(out, 'install.cfg'), 'w', newline='\r\n') as f:
        f.write(INSTALL_CFG)
    with open(os.path.join(out, 'files.map'), 'w') as f:
        for d in sorted(os.listdir(payload)):
            f.write(f'Installation Directory\t{d}\t{d}/\n')
    medium = os.path.join(out, 'medium')
    r = subprocess.run([pack, '-q', '--fixed-time', '--setup-exe', setup_exe, payload, os.path.join(out, 'install.cfg'),
                        os.path.join(out, 'files.map'), medium], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        fail(f'pellmark-pack failed on the {name} payload:\n{r.stdout.decode(errors="replace")}')
    shutil.rmtree(payload)  # the manifest is what the checks need
    json.dump(manifest, open(os.path.join(out, 'manifest.json'), 'w'))
    open(stamp_file, 'w').write(stamp)
    segments = len([n for n in os.listdir(medium) if re.fullmatch(r'disk\.\d{3}', n)])
    size = sum(os.path.getsize(os.path.join(medium, n)) for n in os.listdir(medium))
    print(f'medium {name}: {total} bytes in {len(manifest)} files -> {segments} segments, {size} bytes '
          f'({time.perf_counter() - t:.1f} s to make)', flush=True)
    return out, manifest

need = [p for p in (pack, setup_exe, arc_exe, driver_exe) if not os.path.exists(p)]
if need:
    fail('not built: ' + ', '.join(need))
pool_text = pool_binary = None
def cached_or_made(name, total):
    global pool_text, pool_binary
    stamp_file = os.path.join(cache, name, 'stamp')
    if not (os.path.exists(stamp_file) and open(stamp_file).read() == media_stamp()) and pool_text is None:
        pool_text, pool_binary = pools()
    return make_medium(name, total, pool_text, pool_binary)
big_dir, big_manifest = cached_or_made('big', 200_000_000)
small_dir, small_manifest = cached_or_made('small', 1_000_000)
big_medium, small_medium = os.path.join(big_dir, 'medium'), os.path.join(small_dir, 'medium')
payload_bytes = sum(s for s, _ in big_manifest.values())

# ---- running Windows programs and measuring them

scratch = os.path.join(os.path.dirname(prefix), 'bench')
os.makedirs(scratch)
if wine_as.startswith('user:'):
    shutil.chown(scratch, wine_as[5:], wine_as[5:])

def win_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')

def process_cpu(pid):
    """CPU seconds (user + system, all threads) of a running process, or None."""
    try:
        fields = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

server_pid = [None]
def wineserver_cpu():
    """CPU seconds of this prefix's wineserver so far (0 when not found)."""
    if server_pid[0] is not None:
        cpu = process_cpu(server_pid[0])
        if cpu is not None:
            return cpu
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            if open(f'/proc/{pid}/comm').read().strip() not in ('wineserver', 'wineserver64'):
                continue
            if open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()[0] == 'Z':
                continue  # an ended server not yet reaped
            if f'WINEPREFIX={prefix}'.encode() not in open(f'/proc/{pid}/environ', 'rb').read().split(b'\0'):
                continue
        except OSError:
            continue
        server_pid[0] = pid
        return process_cpu(pid) or 0.0
    return 0.0

class Run:
    hwm_kb = 0  # VmHWM polled while the process ran, a cross-check of maxrss_kb

    def __init__(self, wall, cpu, server_cpu, code, maxrss_kb, image, out):
        self.wall, self.cpu, self.server_cpu, self.code = wall, cpu, server_cpu, code
        self.maxrss_kb, self.image, self.out = maxrss_kb, image, out

def timed(cmd, cwd=None, timeout=1800, watch_image=False, on_start=None):
    """Runs cmd once (a Wine program through wine-exec.sh keeps its process
    id through the exec chain); returns its wall and CPU time, the wineserver's
    CPU meanwhile, the exit code, the peak resident memory (ru_maxrss) and the
    program image the process ran last (read from /proc while it runs)."""
    server_before = wineserver_cpu()
    t = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if on_start:
        on_start(p.pid)
    image, hwm = [], [0]
    done = threading.Event()
    def watch():
        while not done.wait(0.05):
            try:
                argv = [a.decode(errors='replace') for a in open(f'/proc/{p.pid}/cmdline', 'rb').read().split(b'\0') if a]
                if argv:  # a process that has ended reads empty
                    image[:] = argv
                status = open(f'/proc/{p.pid}/status').read()
                hwm[0] = max(hwm[0], int(re.search(r'^VmHWM:\s+(\d+)', status, re.M).group(1)))
            except (OSError, AttributeError):
                pass
    watcher = threading.Thread(target=watch, daemon=True) if watch_image else None
    if watcher:
        watcher.start()
    output = []
    reader = threading.Thread(target=lambda: output.append(p.stdout.read()), daemon=True)
    reader.start()
    killer = threading.Timer(timeout, p.kill)
    killer.start()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    killer.cancel()
    done.set()
    reader.join(10)
    p.returncode = os.waitstatus_to_exitcode(status)
    if wall >= timeout:
        fail(f'timed out after {timeout} s: {" ".join(cmd)}')
    run = Run(wall, usage.ru_utime + usage.ru_stime, wineserver_cpu() - server_before, p.returncode, usage.ru_maxrss,
              image, (output[0] if output else b'').decode(errors='replace'))
    run.hwm_kb = hwm[0]
    return run

def wine_cmd(*args):
    return [wine_exec, *args]

def check_ok(run, what):
    if run.code != 0:
        fail(f'{what} ended with exit code {run.code}:\n{run.out}')

def tree(folder):
    """relative path -> size of every file below folder."""
    found = {}
    for dirpath, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(dirpath, n)
            found[os.path.relpath(p, folder).replace(os.sep, '/').lower()] = os.path.getsize(p)
    return found

def check_tree(folder, manifest, what, allow_extra):
    """Every payload file is there with its size; every 50th also with its
    content; nothing else unless allow_extra."""
    found = tree(folder)
    missing = [r for r in manifest if found.get(r.lower()) != manifest[r][0]]
    if missing:
        fail(f'{what}: {len(missing)} of {len(manifest)} files missing or of the wrong size, e.g. {missing[:3]}')
    for r in sorted(manifest)[::50]:
        if file_digest(os.path.join(folder, r)).hexdigest() != manifest[r][1]:
            fail(f'{what}: {r} has the wrong content')
    extra = sorted(set(found) - {r.lower() for r in manifest})
    if extra and not allow_extra:
        fail(f'{what}: files that are not in the payload: {extra[:5]}')
    return extra

UNINSTALL_KEY = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
def uninstall_keys():
    r = subprocess.run(wine_cmd('reg', 'query', UNINSTALL_KEY), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return {line.strip() for line in r.stdout.decode(errors='replace').splitlines() if line.strip().upper().startswith('HKEY')}

def remove(path):
    shutil.rmtree(path, ignore_errors=True)
    if os.path.exists(path):
        fail(f'cannot remove {path}')

keys_before = uninstall_keys()
said_extra = False
def silent_install(medium, manifest, name):
    """One timed `setup.exe /S /D=...` from the medium; checks and removes
    what it installed (untimed)."""
    global said_extra
    dest = os.path.join(scratch, 'installed')
    run = timed(wine_cmd(win_path(os.path.join(medium, 'setup.exe')), '/S', '/D=' + win_path(dest)), cwd=medium,
                watch_image=True)
    check_ok(run, f'setup.exe /S ({name} medium)')
    if not any('setup.exe' in a.lower() for a in run.image):
        fail(f'the measured process did not run setup.exe: {run.image}')
    extra = check_tree(dest, manifest, f'the installation of the {name} medium', allow_extra=True)
    if extra and not said_extra:
        print(f'setup.exe adds to the installation folder: {", ".join(extra)}', flush=True)
        said_extra = True
    remove(dest)
    for key in uninstall_keys() - keys_before:
        subprocess.run(wine_cmd('reg', 'delete', key, '/f'), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if uninstall_keys() - keys_before:
        fail('cannot remove the uninstall entry of the benchmark product')
    return run

def floor():
    """`pellmark-arc.exe x` of the big medium plus `cp -r` of its output."""
    extracted, copied = os.path.join(scratch, 'extracted'), os.path.join(scratch, 'copied')
    x = timed(wine_cmd(win_path(arc_exe), 'x', win_path(os.path.join(big_medium, 'disk.001')), '-o', win_path(extracted)))
    check_ok(x, 'pellmark-arc.exe x')
    cp = timed(['cp', '-r', extracted, copied])
    check_ok(cp, 'cp -r')
    check_tree(copied, big_manifest, 'the copy of what pellmark-arc.exe x wrote', allow_extra=True)
    remove(extracted)
    remove(copied)
    return x, cp

def first_page():
    out = os.path.join(scratch, 'first-page-arc')
    run = timed(wine_cmd(win_path(driver_exe), win_path(big_medium), win_path(arc_exe), win_path(out)), timeout=1500)
    check_ok(run, 'setup-first-page')
    values = dict(re.findall(r'^(first-page-ms|arc-x-ms) ([0-9.]+)', run.out, re.M))
    if len(values) != 2:
        fail(f'setup-first-page printed no times:\n{run.out}')
    remove(out)
    return float(values['first-page-ms']) / 1000 - START_TIMERS_S, float(values['arc-x-ms']) / 1000

TEMP = os.path.join(prefix, 'drive_c/windows/temp')

def count_files(folder):
    n = 0
    for _, _, names in os.walk(folder):
        n += len(names)
    return n

class FolderWatch:
    """Watches, every 50 ms while a run goes on, setup.exe's work folder (a
    new folder below Windows' Temp) and the installation folder: how many
    files each holds. The moments they appear, fill up and go split the run
    into its steps without touching the program."""
    def __init__(self, dest=None):
        self.dest, self.samples, self.done, self.pid = dest, [], threading.Event(), None
        self.final = (None, None)  # the process's CPU and the wineserver's when it ended
        self.before = set(os.listdir(TEMP))
        self.t0 = time.perf_counter()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.done.wait(0.05):
            try:
                new = [os.path.join(TEMP, n) for n in set(os.listdir(TEMP)) - self.before]
                work = [p for p in new if os.path.isdir(p)]
                work_files = count_files(work[0]) if work else None
                dest_files = count_files(self.dest) if self.dest and os.path.isdir(self.dest) else None
                cpu = process_cpu(self.pid) if self.pid else None
                self.samples.append((time.perf_counter() - self.t0, work_files, dest_files, cpu, wineserver_cpu()))
            except OSError:
                continue

    def stop(self):
        self.done.set()
        self.thread.join(10)
        return time.perf_counter() - self.t0

    def marks(self):
        """(work folder appears, work folder full, first installed file,
        installation full, work folder gone); None where not seen."""
        def first(test):
            return next((t for t, w, d, *_ in self.samples if test(w, d)), None)
        work_max = max((w for _, w, *_ in self.samples if w is not None), default=None)
        dest_max = max((d for _, _, d, *_ in self.samples if d is not None), default=None)
        appears = first(lambda w, d: w is not None)
        full = first(lambda w, d: work_max is not None and w is not None and w >= work_max)
        dest_first = first(lambda w, d: d)
        dest_full = first(lambda w, d: dest_max and d is not None and d >= dest_max)
        gone = next((t for t, w, *_ in self.samples if full is not None and t > full and w is None), None)
        return appears, full, dest_first, dest_full, gone

    def cpu_at(self, t):
        """(process CPU, wineserver CPU) at the first sample from t on."""
        if t is None:
            return None, None
        return next(((c, s) for ts, _, _, c, s in self.samples if ts >= t and c is not None), self.final)

def span(a, b):
    return f'{b - a:7.2f} s' if a is not None and b is not None else '      ?  '

def cpu_span(watch, a, b):
    (ca, sa), (cb, sb) = watch.cpu_at(a), watch.cpu_at(b)
    if None in (ca, cb):
        return ''
    return f'   CPU {cb - ca:6.2f} s, wineserver {sb - sa:5.2f} s'

def install_phases(medium, manifest, name):
    """One timed `setup.exe /S` run watched from outside, split into its steps."""
    dest = os.path.join(scratch, 'installed')
    watch = FolderWatch(dest)
    run = timed(wine_cmd(win_path(os.path.join(medium, 'setup.exe')), '/S', '/D=' + win_path(dest)), cwd=medium,
                on_start=lambda pid: setattr(watch, 'pid', pid))
    watch.stop()
    end = run.wall  # the watch started just before the process
    watch.final = (run.cpu, (watch.samples[0][4] if watch.samples else 0.0) + run.server_cpu)
    check_ok(run, f'setup.exe /S ({name} medium)')
    check_tree(dest, manifest, f'the installation of the {name} medium', allow_extra=True)
    remove(dest)
    for key in uninstall_keys() - keys_before:
        subprocess.run(wine_cmd('reg', 'delete', key, '/f'), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    appears, full, dest_first, dest_full, gone = watch.marks()
    print(f'  setup.exe /S, {name} medium: {run.wall:.2f} s wall, {run.cpu:.2f} s CPU, wineserver {run.server_cpu:.2f} s')
    for step, a, b in (('Wine start to the work folder', 0.0, appears),
                       ('expansion into the work folder (setup files, payload)', appears, full),
                       ('to the first installed file (configuration, plan)', full, dest_first),
                       ('installing the files', dest_first, dest_full),
                       ('to the work folder gone (removing it)', dest_full, gone),
                       ('to the end of the process', gone, end)):
        print(f'    {step:<56} {span(a, b)}{cpu_span(watch, a, b)}')

def first_page_phases():
    """One run of the first-page driver, the work folder watched from outside."""
    out = os.path.join(scratch, 'first-page-arc')
    watch = FolderWatch()
    run = timed(wine_cmd(win_path(driver_exe), win_path(big_medium), win_path(arc_exe), win_path(out)), timeout=1500)
    watch.stop()
    check_ok(run, 'setup-first-page')
    remove(out)
    shown = float(re.search(r'^first-page-ms ([0-9.]+)', run.out, re.M).group(1)) / 1000
    appears, full, _, _, _ = watch.marks()
    print(f'  setup.exe to its first page, 200 MB medium: {shown:.2f} s (timers included)')
    for step, a, b in (('start to the work folder (start timer, expansion box)', 0.0, appears),
                       ('expansion into the work folder (setup files, payload)', appears, full),
                       ('to the welcome page (second timer, reading, showing)', full, shown)):
        print(f'    {step:<56} {span(a, b)}')

def extract_small():
    extracted = os.path.join(scratch, 'extracted')
    x = timed(wine_cmd(win_path(arc_exe), 'x', win_path(os.path.join(small_medium, 'disk.001')), '-o', win_path(extracted)))
    check_ok(x, 'pellmark-arc.exe x')
    remove(extracted)
    print(f'  pellmark-arc.exe x, 1 MB medium (2000 files): {x.wall:.2f} s wall, {x.cpu:.2f} s CPU, '
          f'wineserver {x.server_cpu:.2f} s')

def log_cost(medium, name):
    dest, log = os.path.join(scratch, 'installed'), os.path.join(scratch, 'run.log')
    run = timed(wine_cmd(win_path(os.path.join(medium, 'setup.exe')), '/S', '/LOG=' + win_path(log), '/D=' + win_path(dest)),
                cwd=medium)
    check_ok(run, f'setup.exe /S /LOG ({name} medium)')
    lines = len(open(log, 'rb').read().splitlines())
    remove(dest)
    os.remove(log)
    for key in uninstall_keys() - keys_before:
        subprocess.run(wine_cmd('reg', 'delete', key, '/f'), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f'  setup.exe /S /LOG=FILE, {name} medium: {run.wall:.2f} s wall, {run.cpu:.2f} s CPU, '
          f'wineserver {run.server_cpu:.2f} s, {lines} log lines')

install_runs, arc_runs, cp_runs, page_runs, small_runs = [], [], [], [], []
for i in range(repeats):
    install_runs.append(silent_install(big_medium, big_manifest, '200 MB'))
    x, cp = floor()
    arc_runs.append(x)
    cp_runs.append(cp)
    page_runs.append(first_page())
    small_runs.append(silent_install(small_medium, small_manifest, '1 MB'))
    print(f'round {i + 1}/{repeats}: install {install_runs[-1].wall:.2f} s, floor {x.wall + cp.wall:.2f} s '
          f'(arc x {x.wall:.2f} + cp {cp.wall:.2f}), first page {page_runs[-1][0]:.2f} s less timers, '
          f'arc x in driver {page_runs[-1][1]:.2f} s', flush=True)

def med(values):
    return statistics.median(values)

mb = payload_bytes / 1e6
print(f'\nmedians of {repeats} rounds ({mb:.0f} MB payload, 2000 files in 200 folders; '
      f'{len([n for n in os.listdir(big_medium) if n.startswith("disk.")])} segments of 1440000 bytes):')
print(f'  {"":<36} {"wall":>9}   {"CPU":>9}   {"wineserver":>10}')
def line(name, wall, cpu=None, server=None):
    c = f'{cpu:8.2f}s' if cpu is not None else f'{"-":>9}'
    s = f'{server:9.2f}s' if server is not None else f'{"-":>10}'
    print(f'  {name:<36} {wall:8.2f}s   {c}   {s}')
inst = (med([r.wall for r in install_runs]), med([r.cpu for r in install_runs]), med([r.server_cpu for r in install_runs]))
fx = (med([r.wall for r in arc_runs]), med([r.cpu for r in arc_runs]), med([r.server_cpu for r in arc_runs]))
fcp = (med([r.wall for r in cp_runs]), med([r.cpu for r in cp_runs]))
ftot = (med([a.wall + c.wall for a, c in zip(arc_runs, cp_runs)]), med([a.cpu + c.cpu for a, c in zip(arc_runs, cp_runs)]),
        med([a.server_cpu for a in arc_runs]))
line('setup.exe /S (install)', *inst)
line('floor: pellmark-arc.exe x', *fx)
line('floor: cp -r', *fcp)
line('floor: total', *ftot)
page = (med([p[0] for p in page_runs]), med([p[1] for p in page_runs]))
line('first wizard page (less 2 s timers)', page[0])
line('pellmark-arc.exe x (same driver run)', page[1])
rss_big = med([r.maxrss_kb for r in install_runs]) / 1024
rss_small = med([r.maxrss_kb for r in small_runs]) / 1024
print(f'  peak resident memory of setup.exe /S: {rss_big:.1f} MB (200 MB medium), {rss_small:.1f} MB (1 MB medium); '
      f'(VmHWM polled: {med([r.hwm_kb for r in install_runs]) / 1024:.1f} MB, '
      f'{med([r.hwm_kb for r in small_runs]) / 1024:.1f} MB); 1 MB install {med([r.wall for r in small_runs]):.2f} s')
try:
    print(f'  load average: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores')
except OSError:
    pass
print('\nratios:')
print(f'  install, setup / floor           : {inst[0] / ftot[0]:5.2f}x wall  {inst[1] / ftot[1]:5.2f}x CPU  (goal <= 1.5 wall)')
print(f'  first page / pellmark-arc.exe x  : {page[0] / page[1]:5.2f}x wall                (goal <= 1.3)')
print(f'  peak memory, 200 MB - 1 MB medium: {rss_big - rss_small:5.1f} MB                   (goal <= 8 MB)')
print('\nwhere the time goes (single runs, watched from outside every 50 ms):')
install_phases(big_medium, big_manifest, '200 MB')
install_phases(small_medium, small_manifest, '1 MB')
extract_small()
log_cost(big_medium, '200 MB')
first_page_phases()
PY
exec "$top/scripts/wine-env.sh" python3 "$cache/bench_setup.py" "$repeats" "$top" "$cache" "$0"
