#!/usr/bin/env python3
"""Where the time of a store figure goes: one load on PostgreSQL, and what each side spent.

    bench/store_probe.py [--bin build/release/bin] [--op consume] [--servers 3] [--threads 8]
                         [--clients 32] [--loaders 1] [--seconds 10] [--pg SETTING=VALUE ...]

Starts a throw-away durable cluster (tests/support/pg_cluster.py --durable: fsync and synchronous
commits on), SERVERS eggidle-server processes on one fresh database, and LOADERS
eggidle-store-load processes that share CLIENTS between them (--ports), all at once. While the
load runs it reads the CPU that the load tools, the servers, PostgreSQL and the whole machine
spent (from /proc, in cores), samples what PostgreSQL's backends wait on (pg_stat_activity, five
times a second), and counts commits and WAL flushes (pg_stat_database, pg_stat_wal). --pg passes
a setting to the cluster for this run only (commit_delay=20, say); every commit stays durable.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLUSTER = os.path.join(ROOT, "tests", "support", "pg_cluster.py")
TICK = os.sysconf("SC_CLK_TCK")


def psql(conninfo, sql):
    r = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-F", "|", "-d", conninfo, "-c", sql],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit("store_probe: psql: " + r.stdout)
    return r.stdout.strip()


def jiffies(pid):
    """utime + stime of a process and its threads, or 0 when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def machine():
    """(busy, all) jiffies of every core."""
    with open("/proc/stat") as f:
        v = [int(x) for x in f.readline().split()[1:]]
    idle = v[3] + v[4]
    return sum(v) - idle, sum(v)


def postgres_pids(base):
    """The postmaster of the cluster in `base` and every backend it started."""
    with open(os.path.join(base, "data", "postmaster.pid")) as f:
        master = int(f.readline())
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(master)], stdout=subprocess.PIPE,
                         text=True).stdout.split()
    return [master] + [int(p) for p in out]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"))
    ap.add_argument("--op", default="consume", choices=["login", "consume"])
    ap.add_argument("--servers", type=int, default=3)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--pool", type=int, default=0)
    ap.add_argument("--clients", type=int, default=32)
    ap.add_argument("--loaders", type=int, default=1)
    ap.add_argument("--seconds", type=int, default=10)
    ap.add_argument("--pg", action="append", default=[])
    a = ap.parse_args()

    state = tempfile.mkdtemp(prefix="eggidle-probe-")
    servers, loaders = [], []
    try:
        subprocess.run([sys.executable, CLUSTER, "start", state, "--durable"] +
                       [f"--set={kv}" for kv in a.pg], check=True, stdout=subprocess.DEVNULL)
        admin = open(os.path.join(state, "conninfo")).read().strip()
        base = open(os.path.join(state, "base")).read().strip()
        name = f"probe_{os.getpid()}"
        psql(admin, f"CREATE DATABASE {name}")
        db = admin.replace("dbname=postgres", f"dbname={name}")
        settings = os.path.join(state, "settings.json")
        with open(settings, "w") as f:
            f.write(subprocess.run([os.path.join(a.bin, "eggidle-store-load"), "--print-settings"],
                                   stdout=subprocess.PIPE, text=True, check=True).stdout)
        ports = []
        for _ in range(a.servers):
            args = [os.path.join(a.bin, "eggidle-server"), "--port", "0", "--db", db, "--settings",
                    settings, "--threads", str(a.threads)]
            if a.pool:
                args += ["--pool", str(a.pool)]
            p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            servers.append(p)
            line = p.stdout.readline()
            m = re.search(r"listening on .*:(\d+)", line)
            if not m:
                sys.exit("store_probe: a server did not start: " + line)
            ports.append(m.group(1))

        before_db = psql(db, "SELECT xact_commit FROM pg_stat_database WHERE datname = "
                             "current_database()")
        before_wal = psql(db, "SELECT wal_records, wal_write, wal_sync FROM pg_stat_wal")
        per = [a.clients // a.loaders + (1 if i < a.clients % a.loaders else 0)
               for i in range(a.loaders)]
        for n in per:
            loaders.append(subprocess.Popen(
                [os.path.join(a.bin, "eggidle-store-load"), "--op", a.op, "--clients", str(n),
                 "--seconds", str(a.seconds), "--db", db, "--ports", ",".join(ports)],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))

        # The window: from a second in (every client logged in) to a second before the end.
        time.sleep(1)
        groups = {"load tools": [p.pid for p in loaders], "servers": [p.pid for p in servers],
                  "postgres": postgres_pids(base)}
        start = {g: sum(jiffies(p) for p in pids) for g, pids in groups.items()}
        busy0, all0 = machine()
        t0 = time.monotonic()
        waits = collections.Counter()
        samples = 0
        window = a.seconds - 2
        while time.monotonic() - t0 < window:
            rows = psql(db, "SELECT state, coalesce(wait_event_type, 'CPU'), "
                            "coalesce(wait_event, '-') FROM pg_stat_activity "
                            "WHERE backend_type = 'client backend' AND datname = "
                            "current_database() AND pid <> pg_backend_pid()")
            samples += 1
            for r in rows.splitlines():
                st, kind, ev = r.split("|")
                waits[(st, kind, ev)] += 1
            time.sleep(0.2)
        elapsed = time.monotonic() - t0
        groups["postgres"] = postgres_pids(base)  # backends started since are counted from 0
        end = {g: sum(jiffies(p) for p in pids) for g, pids in groups.items()}
        busy1, all1 = machine()

        answered = 0.0
        for p in loaders:
            out, _ = p.communicate(timeout=a.seconds + 60)
            print(out.strip())
            m = re.search(r"([\d.]+) answered/s", out)
            answered += float(m.group(1)) if m else 0.0
        print(f"answered/s in all: {answered:.0f}")
        after_db = psql(db, "SELECT xact_commit FROM pg_stat_database WHERE datname = "
                            "current_database()")
        after_wal = psql(db, "SELECT wal_records, wal_write, wal_sync FROM pg_stat_wal")
        cores = os.cpu_count()
        print(f"cores in use over {elapsed:.1f} s ({cores} on the machine, "
              f"load average {open('/proc/loadavg').read().split()[0]}):")
        for g in groups:
            print(f"  {g:10s} {(end[g] - start[g]) / TICK / elapsed:5.2f}")
        print(f"  {'machine':10s} {(busy1 - busy0) / (all1 - all0) * cores:5.2f}")
        commits = int(after_db) - int(before_db)
        w0 = [int(x) for x in before_wal.split("|")]
        w1 = [int(x) for x in after_wal.split("|")]
        print(f"commits {commits} (all of the run), WAL flushes (wal_sync) {w1[2] - w0[2]}, "
              f"WAL writes {w1[1] - w0[1]}, WAL records {w1[0] - w0[0]}")
        print(f"backends' states in {samples} samples (mean backends a sample):")
        for (st, kind, ev), n in waits.most_common(12):
            print(f"  {n / max(samples, 1):6.2f}  {st:20s} {kind}:{ev}")
    finally:
        for p in loaders + servers:
            if p.poll() is None:
                p.terminate()
        for p in servers:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
        subprocess.run([sys.executable, CLUSTER, "stop", state])
        subprocess.run(["rm", "-rf", state])


if __name__ == "__main__":
    main()
