#!/usr/bin/env python3
"""A throw-away PostgreSQL cluster for the server's tests.

    pg_cluster.py start STATE_DIR [--durable] [--set=NAME=VALUE ...]
                                    initdb into a fresh folder under /tmp, start it on a socket in
                                    that folder (with those settings), write STATE_DIR/conninfo
    pg_cluster.py stop STATE_DIR    stop it and remove its folder

ctest starts one before the server tests and stops it after them (tests/CMakeLists.txt); a test
program run by hand starts one of its own the same way (tests/support/PgCluster.h). The cluster
listens on no TCP port at all, only on a socket in its own folder, so runs in several worktrees
never meet. PostgreSQL refuses to run as root: as root the cluster runs as the `postgres` user
(made by Debian's package), or `nobody`.

The cluster is for tests: fsync is off. With --durable it keeps PostgreSQL's own settings
(fsync and synchronous commits on), for figures; --set cannot turn those off then.
"""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

BIN_DIRS = ["/usr/lib/postgresql/15/bin"] + sorted(
    (os.path.join("/usr/lib/postgresql", v, "bin") for v in
     (os.listdir("/usr/lib/postgresql") if os.path.isdir("/usr/lib/postgresql") else [])),
    reverse=True)


def tool(name):
    for d in BIN_DIRS:
        p = os.path.join(d, name)
        if os.access(p, os.X_OK):
            return p
    found = shutil.which(name)
    if not found:
        sys.exit(f"pg_cluster: {name} not found (scripts/setup.sh installs postgresql)")
    return found


def run_as():
    """(uid, gid) to run PostgreSQL as, or None to stay as we are."""
    if os.geteuid() != 0:
        return None
    for user in ("postgres", "nobody"):
        try:
            pw = pwd.getpwnam(user)
            return pw.pw_uid, pw.pw_gid
        except KeyError:
            pass
    sys.exit("pg_cluster: running as root and no unprivileged user to run PostgreSQL as")


def run(cmd, ids, **kw):
    def demote():
        if ids:
            os.setgid(ids[1])
            os.setgroups([])
            os.setuid(ids[0])
    return subprocess.run(cmd, preexec_fn=demote, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kw)


def free_port():
    # Only names the socket file (no TCP listener); a free TCP port keeps the name unusual.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(state, durable=False, settings=()):
    os.makedirs(state, exist_ok=True)
    base = tempfile.mkdtemp(prefix="eggidle-pg-")
    ids = run_as()
    if ids:
        os.chown(base, ids[0], ids[1])
    os.chmod(base, 0o700)
    data = os.path.join(base, "data")
    r = run([tool("initdb"), "-D", data, "-U", "eggidle", "--auth=trust", "-E", "UTF8",
             "--no-locale", "--no-sync", "--no-instructions"], ids)
    if r.returncode != 0:
        shutil.rmtree(base, ignore_errors=True)
        sys.exit("pg_cluster: initdb failed:\n" + r.stdout)
    port = free_port()
    opts = f"-k {base} -p {port} -c listen_addresses='' -c max_connections=300"
    opts += " -c shared_buffers=256MB" if durable else (
        " -c shared_buffers=64MB -c fsync=off -c full_page_writes=off")
    for kv in settings:
        name, _, value = kv.partition("=")
        if not name.replace("_", "").isalnum() or not value.replace(".", "").isalnum():
            sys.exit(f"pg_cluster: not a setting: {kv}")
        if durable and name in ("fsync", "synchronous_commit", "full_page_writes"):
            # Figures from a durable cluster are only worth having while every commit is.
            sys.exit(f"pg_cluster: --durable keeps {name} as PostgreSQL has it")
        opts += f" -c {name}={value}"
    r = run([tool("pg_ctl"), "-D", data, "-l", os.path.join(base, "log"), "-o", opts, "-w",
             "-t", "60", "start"], ids)
    if r.returncode != 0:
        log = ""
        try:
            with open(os.path.join(base, "log")) as f:
                log = f.read()
        except OSError:
            pass
        shutil.rmtree(base, ignore_errors=True)
        sys.exit("pg_cluster: pg_ctl start failed:\n" + r.stdout + log)
    with open(os.path.join(state, "base"), "w") as f:
        f.write(base)
    with open(os.path.join(state, "conninfo.tmp"), "w") as f:
        f.write(f"host={base} port={port} user=eggidle dbname=postgres")
    os.replace(os.path.join(state, "conninfo.tmp"), os.path.join(state, "conninfo"))
    print(f"pg_cluster: started in {base} (port {port})")


def stop(state):
    try:
        with open(os.path.join(state, "base")) as f:
            base = f.read().strip()
    except OSError:
        return
    for name in ("conninfo", "base"):
        try:
            os.remove(os.path.join(state, name))
        except OSError:
            pass
    if not base.startswith(tempfile.gettempdir() + "/eggidle-pg-"):
        return
    data = os.path.join(base, "data")
    r = run([tool("pg_ctl"), "-D", data, "-m", "immediate", "-w", "stop"], run_as())
    if r.returncode != 0:
        # Its postmaster may be gone already; anything left of it is ended by its own pid file.
        try:
            with open(os.path.join(data, "postmaster.pid")) as f:
                os.kill(int(f.readline()), signal.SIGQUIT)
            time.sleep(0.5)
        except (OSError, ValueError):
            pass
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    args = sys.argv[1:]
    durable = "--durable" in args
    settings = [a[len("--set="):] for a in args if a.startswith("--set=")]
    args = [a for a in args if a != "--durable" and not a.startswith("--set=")]
    if len(args) != 2 or args[0] not in ("start", "stop"):
        sys.exit(__doc__)
    if args[0] == "start":
        start(args[1], durable, settings)
    else:
        stop(args[1])
