#!/usr/bin/env bash
# Cold start, steady-state CPU and peak memory of the game in a 720 x 1280 window at 60 fps.
#
#   bench/measure_startup.sh [path/to/eggidle] [runs]
#   FINISHED_GUIDE=1 bench/measure_startup.sh ...   # a player past the first-run guide: the
#                                                   # idle board without the guide's animation
#   GUIDE_STEP=3 bench/measure_startup.sh ...       # a player resumed at that guide step (3: the
#                                                   # merged egg, the light rays and the hammer)
#
# Runs under the current X display, or starts Xvfb when there is none. Each run uses a fresh
# data directory. Start-up is the time from just before the process is spawned to the
# FIRST_FRAME mark the game prints once its first frame (the start screen) is presented; main is
# the time to the MAIN_FRAME mark, the main scene's first frame, logged in to the embedded
# server (the shipped settings); CPU is the
# process's user + system time over 10 s of play after a 3 s settle, as a share of one core;
# memory is the peak resident set (VmHWM) at the end. Prints the median start-up, the median
# CPU share and the largest peak memory of all runs.
#
# Side by side in the same runs, when LOVE 11 (Debian's love) is installed: the first presented
# frame of a trivial scene in that engine (bench/peers/love-trivial: the same window, twelve
# sprites and a line of Chinese text in the font fontconfig picks), spawned after each game run
# and timed the same way, and the game's main scene against it (main_vs_peer, medians).
# PEER=0 leaves it out. The machine's load average is printed first: figures from a busy
# machine are not a quiet one's.
#
# Where the peak goes (release build, same window): the resident set is the heap, the window's
# shared framebuffer (/SYSV..., 3.5 MB), and the code and data of the program and its libraries
# (about 26 MB of the total, most of it the libraries' own; libcrypto alone keeps 3.4 MB once
# OpenSSL has started). The heap is attributed with heaptrack:
#   heaptrack -o /tmp/ht build/release/bin/eggidle --window 720x1280 --data-dir "$(mktemp -d)"
#   heaptrack_print -f /tmp/ht.zst --print-peaks 1
# and the mappings with /proc/<pid>/smaps (Rss per mapping) while the game runs.
set -euo pipefail
BIN=${1:-build/release/bin/eggidle}
RUNS=${2:-5}
[[ -x $BIN ]] || { echo "no game binary at $BIN (make build first)" >&2; exit 2; }

source "$(dirname "$0")/display.sh"

PEER_DIR=$(cd "$(dirname "$0")" && pwd)/peers/love-trivial
PEER_FONT=
if [[ ${PEER:-1} != 0 ]] && command -v love >/dev/null; then
    PEER_FONT=$(fc-match -f '%{file}' 'sans-serif:lang=zh-cn' 2>/dev/null || true)
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) cores" >&2

python3 - "$BIN" "$RUNS" "$PEER_DIR" "$PEER_FONT" <<'PY'
import json, os, signal, sqlite3, statistics, subprocess, sys, tempfile, time

binary, runs, peer_dir, peer_font = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
guide_step = 6 if os.environ.get("FINISHED_GUIDE") == "1" else int(os.environ.get("GUIDE_STEP", "0"))

def peer_first_frame():
    """Milliseconds from just before spawning the trivial scene to its first presented frame.
    The peer runs flat out once it is up, so it is killed at once."""
    t0 = time.time()
    proc = subprocess.Popen(["love", peer_dir, peer_font], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        # The engine says a few words of its own first (a missing sound device).
        line = proc.stdout.readline()
        while line and not line.startswith("FIRST_FRAME "):
            line = proc.stdout.readline()
    finally:
        proc.kill()
        proc.wait()
    if not line.startswith("FIRST_FRAME "):
        sys.exit(f"the trivial scene printed no FIRST_FRAME line (got {line!r})")
    return int(line.split()[1]) - t0 * 1000

def seed_guide_step(data, step):
    records = {"CounterInfo": {"userGuideStep": step}}
    if 3 <= step <= 5:  # the guide's merge has made the level-2 egg
        records["UserInfo"] = {"coin": 120, "maxEggLv": 2, "stationLv": [0, 2] + [0] * 10}
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
    for key, value in records.items():
        db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?, 'string', ?)",
                   (key, json.dumps(value)))
    db.commit()
    db.close()
ticks = os.sysconf("SC_CLK_TCK")

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime

def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")

starts, mains, cpus, peaks, peers = [], [], [], [], []
for run in range(runs):
    with tempfile.TemporaryDirectory() as data:
        if guide_step:
            seed_guide_step(data, guide_step)
        t0 = time.time()
        proc = subprocess.Popen([binary, "--window", "720x1280", "--first-frame-mark",
                                 "--data-dir", data], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        line = proc.stdout.readline()
        if not line.startswith("FIRST_FRAME "):
            proc.kill()
            sys.exit(f"run {run}: no FIRST_FRAME line (got {line!r})")
        starts.append(int(line.split()[1]) - t0 * 1000)
        line = proc.stdout.readline()
        if not line.startswith("MAIN_FRAME "):
            proc.kill()
            sys.exit(f"run {run}: no MAIN_FRAME line (got {line!r})")
        mains.append(int(line.split()[1]) - t0 * 1000)
        time.sleep(3)
        c0, w0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(10)
        c1, w1 = cpu_seconds(proc.pid), time.monotonic()
        cpus.append(100 * (c1 - c0) / (w1 - w0))
        peaks.append(peak_rss_mb(proc.pid))
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    if peer_font:
        peers.append(peer_first_frame())
    print(f"run {run + 1}: start-up {starts[-1]:.0f} ms, main {mains[-1]:.0f} ms, "
          f"cpu {cpus[-1]:.1f} %, peak {peaks[-1]:.1f} MB"
          + (f", peer first frame {peers[-1]:.0f} ms" if peers else ""), file=sys.stderr)

print(f"startup_ms {statistics.median(starts):.0f}")
print(f"main_ms {statistics.median(mains):.0f}")
print(f"cpu_percent {statistics.median(cpus):.1f}")
print(f"peak_rss_mb {max(peaks):.1f}")
if peers:
    print(f"peer_first_frame_ms {statistics.median(peers):.0f}")
    print(f"main_vs_peer {statistics.median(mains) / statistics.median(peers):.2f}")
PY
