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

XVFB_PID=
if [[ -z ${DISPLAY:-} ]]; then
    for n in $(seq 90 99); do [[ -e /tmp/.X11-unix/X$n ]] || { DISPLAY_NUM=$n; break; }; done
    Xvfb ":$DISPLAY_NUM" -screen 0 1280x1400x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$DISPLAY_NUM"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$DISPLAY_NUM ]] && break; sleep 0.1; done
fi
trap '[[ -n $XVFB_PID ]] && kill $XVFB_PID 2>/dev/null || true' EXIT

python3 - "$BIN" "$RUNS" <<'PY'
import json, os, signal, sqlite3, statistics, subprocess, sys, tempfile, time

binary, runs = sys.argv[1], int(sys.argv[2])
guide_step = 6 if os.environ.get("FINISHED_GUIDE") == "1" else int(os.environ.get("GUIDE_STEP", "0"))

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

starts, mains, cpus, peaks = [], [], [], []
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
        print(f"run {run + 1}: start-up {starts[-1]:.0f} ms, main {mains[-1]:.0f} ms, "
              f"cpu {cpus[-1]:.1f} %, "
              f"peak {peaks[-1]:.1f} MB", file=sys.stderr)

print(f"startup_ms {statistics.median(starts):.0f}")
print(f"main_ms {statistics.median(mains):.0f}")
print(f"cpu_percent {statistics.median(cpus):.1f}")
print(f"peak_rss_mb {max(peaks):.1f}")
PY
