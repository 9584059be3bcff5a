#!/usr/bin/env bash
# Where a cold start's time goes: the game's own start-up trace (--trace-startup) over several
# runs in the 720 x 1280 window of measure_startup.sh, as one table of medians.
#
#   bench/trace_startup.sh [path/to/eggidle] [runs]
#   STEPS=all bench/trace_startup.sh ...   # every frame too, not only the named steps
#
# Each run uses a fresh data directory. Times are ms from just before the process is spawned
# (the trace's own zero comes once the loader is done; the first line says how long that took),
# medians over the runs; a step that a run did not have is left out of that run's figures.
set -euo pipefail
BIN=${1:-build/release/bin/eggidle}
RUNS=${2:-5}
[[ -x $BIN ]] || { echo "no game binary at $BIN (make build first)" >&2; exit 2; }

source "$(dirname "$0")/display.sh"

python3 - "$BIN" "$RUNS" <<'PY'
import os, re, signal, statistics, subprocess, sys, tempfile, time

binary, runs = sys.argv[1], int(sys.argv[2])
every = os.environ.get("STEPS") == "all"
per_step, order, loader = {}, [], []
for run in range(runs):
    with tempfile.TemporaryDirectory() as data:
        trace = os.path.join(data, "trace.tsv")
        t0 = time.time()
        proc = subprocess.Popen([binary, "--window", "720x1280", "--first-frame-mark",
                                 "--data-dir", data, "--trace-startup", trace],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for _ in range(2):  # FIRST_FRAME, MAIN_FRAME: the trace is written with the second
            if not proc.stdout.readline():
                sys.exit(f"run {run + 1}: the game ended before its main scene")
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=10)
        with open(trace) as f:
            lines = f.read().splitlines()
        zero = int(re.search(r"unix (\d+) us", lines[0]).group(1)) / 1e6
        offset = (zero - t0) * 1000
        loader.append(offset)
        seen = set()
        for line in lines[2:]:
            name, start, end, thread = line.split("\t")
            if not every and re.fullmatch(r"frame \d+( render)?", name):
                continue
            if name in seen:
                continue
            seen.add(name)
            if name not in per_step:
                per_step[name] = []
                order.append(name)
            per_step[name].append((float(start) + offset, float(end) + offset, thread))

print(f"spawn to the trace's zero: {statistics.median(loader):.1f} ms (median of {runs})")
print(f"{'step':48} {'start':>8} {'end':>8} {'took':>7}  thread")
rows = []
for name in order:
    v = per_step[name]
    rows.append((statistics.median(s for s, _, _ in v), statistics.median(e for _, e, _ in v),
                 statistics.median(e - s for s, e, _ in v), v[0][2], name))
for start, end, took, thread, name in sorted(rows):
    print(f"{name:48} {start:8.1f} {end:8.1f} {took:7.1f}  {thread}")
PY
