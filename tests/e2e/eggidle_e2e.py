"""Shared pieces of the end-to-end tests: running the game, talking to its automation, reading
PNG files without third-party modules."""

import json
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SOURCE_DIR = os.environ.get(
    "EGGIDLE_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
ASSETS = os.path.join(SOURCE_DIR, "assets")
PG_CLUSTER = os.path.join(SOURCE_DIR, "tests", "support", "pg_cluster.py")


def game_binary():
    if len(sys.argv) < 2:
        sys.exit("usage: %s path/to/eggidle" % sys.argv[0])
    return sys.argv[1]


class Game:
    """The game with --automation stdio: one JSON line per command, one answer line each."""

    def __init__(self, args, env=None, binary=None, cwd=None):
        """`binary`: another program than the one under test (an installed copy), which then
        finds its own assets."""
        cmd = [binary] if binary else [game_binary(), "--assets", ASSETS]
        cmd += ["--automation", "stdio"] + args
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env, text=True, bufsize=1,
                                     cwd=cwd)
        self.stdout_lines = []

    def ask(self, **command):
        self.proc.stdin.write(json.dumps(command, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError("the game closed its output; stderr:\n" + self.proc.stderr.read())
        self.stdout_lines.append(line)
        return json.loads(line)  # stdout carries answers only: anything else fails here

    def ok(self, **command):
        answer = self.ask(**command)
        if not answer.get("ok"):
            raise AssertionError("%s -> %s" % (command, answer))
        return answer

    def obj(self, path):
        return self.ok(cmd="find", target={"path": path})["object"]

    def dump(self):
        """Every active object, in tree order (paths repeat where siblings share a name)."""
        return self.ok(cmd="dump")["objects"]

    def quit(self, timeout=60):
        self.ok(cmd="quit")
        rest, err = self.proc.communicate(timeout=timeout)
        if rest.strip():
            raise AssertionError("stdout after quit: %r" % rest)
        return self.proc.returncode, err

    def dismiss_interstitial(self):
        """Every fifth declined video offer brings a full-screen ad over everything: a player
        waits for its close button and closes it. Does nothing when none is showing."""
        found = self.ask(cmd="find", target={"path": "AdFullScreen/Close"})
        if not found.get("ok"):
            return False
        self.ok(cmd="advance", seconds=30)  # longer than any interstitial
        self.ok(cmd="tap", target={"path": "AdFullScreen/Close"})
        self.ok(cmd="frames", count=2)
        return True

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def find(game, target):
    """The object a target names, or None when there is none."""
    answer = game.ask(cmd="find", target=target)
    return answer["object"] if answer.get("ok") else None


def text_of(game, ref):
    """The text of the object a binding names, or None."""
    obj = find(game, {"ref": ref})
    return obj.get("text") if obj else None


def in_main(game):
    """Whether the main scene is up (its diamond bar is there)."""
    return find(game, {"ref": "DiamondPanel.diamondText"}) is not None


def wait_for(game, what, check, seconds=60):
    """Runs frames until `check` gives something true, and returns it. Servers answer in real
    time, so the wait is bounded in real seconds, not frames: a loaded machine runs many frames
    per answer."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        game.ok(cmd="frames", count=2)
        time.sleep(0.005)
    raise AssertionError("timed out waiting for " + what)


def seed_records(data_dir, records):
    """Stores player records (name -> dict) in the data directory's preferences store before the
    game first starts there, as an earlier session would have left them."""
    os.makedirs(data_dir, exist_ok=True)
    db = sqlite3.connect(os.path.join(data_dir, "prefs.db"))
    try:
        db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, "
                   "value)")
        for name, record in records.items():
            db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?, 'string', ?)",
                       (name, json.dumps(record, ensure_ascii=False)))
        db.commit()
    finally:
        db.close()


def seed_finished_guide(data_dir):
    """A player who has been through the first-run guide (its overlay does not open)."""
    seed_records(data_dir, {"CounterInfo": {"userGuideStep": 6}})


def read_png(path):
    """(width, height, rows) with rows[y][x] = (r, g, b, a); 8-bit RGB or RGBA only."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), "unsupported PNG layout"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        filt = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        prev = line
    return width, height, rows


def design_to_png(x, y):
    """Design units (origin bottom-left, y up) to screenshot pixels (origin top-left)."""
    return int(x), int(1280 - y)


# ---- a real window under Xvfb ------------------------------------------------------------------

WINDOW_SCALE = 450 / 720  # the default 450 x 800 window shows the 720 x 1280 design canvas


def limit_run(seconds, what):
    """Ends a test with a message once it has run `seconds`: each wait has its own limit, and this
    one makes sure a stuck step fails with words instead of the runner's time-out."""
    def give_up(signum, frame):
        raise AssertionError("%s took over %d seconds" % (what, seconds))
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(seconds)


def have_xvfb():
    return bool(shutil.which("Xvfb") and shutil.which("xdotool"))


def start_xvfb():
    """An Xvfb server on a free display: (process, environment for clients of it)."""
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "800x1000x24", "-nolisten",
                             "tcp"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    display = ":" + xvfb.stdout.readline().strip()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               # The X client libraries keep allocations until exit; they are not ours.
               ASAN_OPTIONS="detect_leaks=0",
               # No session bus: without one libdbus (under SDL's start-up) forks dbus-launch,
               # and a forked child of a sanitized process with threads running can hang for
               # ever on the allocator's lock, and the window test with it.
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    return xvfb, env


def xdo(env, *args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True,
                          capture_output=True, text=True, timeout=30).stdout


def to_window(x, y):
    """Design units to pixels of the default window."""
    return int(x * WINDOW_SCALE), int((1280 - y) * WINDOW_SCALE)


# ---- servers on loopback --------------------------------------------------------------------

def free_port():
    """A loopback TCP port nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, what, proc=None, seconds=30):
    """Waits until a connection to loopback `port` is taken; fails naming `what` when `proc`
    exits first or nothing listens within `seconds`."""
    deadline = time.time() + seconds
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            assert proc is None or proc.poll() is None, "%s exited" % what
            assert time.time() < deadline, "%s did not start in %d s" % (what, seconds)
            time.sleep(0.05)


def psql(conninfo, sql):
    """One statement through psql; what it printed (unaligned, tuples only)."""
    run = subprocess.run(["psql", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", conninfo,
                          "-c", sql], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return run.stdout.strip()


class PgCluster:
    """A throw-away PostgreSQL cluster: the run's if ctest started one (pg.start), else one of
    this script's own, stopped by close()."""

    def __init__(self):
        build = os.path.dirname(os.path.dirname(os.path.abspath(game_binary())))
        self.state, self.own = os.path.join(build, "pg-cluster"), False
        if not self.up():
            self.state, self.own = tempfile.mkdtemp(prefix="eggidle-pgstate-"), True
            subprocess.run([sys.executable, PG_CLUSTER, "start", self.state], check=True,
                           stdout=subprocess.DEVNULL)
        self.admin = open(os.path.join(self.state, "conninfo")).read().strip()

    def up(self):
        try:
            conninfo = open(os.path.join(self.state, "conninfo")).read().strip()
        except OSError:
            return False
        return subprocess.run(["psql", "-X", "-d", conninfo, "-c", "SELECT 1"],
                              capture_output=True).returncode == 0

    def database(self, name):
        """A new, empty database: its connection string."""
        psql(self.admin, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
        psql(self.admin, "CREATE DATABASE %s" % name)
        return self.admin.replace("dbname=postgres", "dbname=" + name)

    def close(self):
        if self.own:
            subprocess.run([sys.executable, PG_CLUSTER, "stop", self.state])
