#!/usr/bin/env python3
"""Kills the game at random moments and checks what it left on disk.

Each round starts the game headless on one data directory (kept across rounds, as a player's
is), plays a little through the automation (buys eggs, lets game time pass, which auto-saves),
and SIGKILLs it at a random moment: between commands, inside one, during an auto-save's write.
After every kill it reads the save as another program would and checks that:

- the database passes its integrity check, and every record is a JSON object (the account record
  may be sealed); no record was set aside as corrupt, no file was moved aside;
- nothing was lost beyond the last minute of play: the stored wallet and board are one of the two
  newest auto-saved states the game showed before the kill, or newer than any it showed.

    tools/soak.py --game build/test/bin/eggidle --kills 1000

prints a line per failure and a tally at the end; exits 1 if anything failed. Runs only on
loopback-free, local files; nothing is downloaded.
"""

import argparse
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

RECORDS = ("UserInfo", "TaskInfo", "SettingInfo", "AccountInfo", "TimeInfo", "CounterInfo",
           "DeviceInfo")
HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(os.path.dirname(HERE), "assets")


class Round:
    """One run of the game, killed at the end."""

    def __init__(self, game, data, assets):
        self.proc = subprocess.Popen(
            [game, "--headless", "--automation", "stdio", "--assets", assets, "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            bufsize=1)

    def send(self, **command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()

    def ask(self, **command):
        self.send(**command)
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the game ended by itself")
        return json.loads(line)

    def saved_user(self):
        """The wallet and board text of the last save, as the game holds it."""
        return self.ask(cmd="prefs", key="UserInfo").get("value")

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()


def check_store(data):
    """(stored UserInfo text or None, list of problems)."""
    problems = []
    for name in os.listdir(data):
        if ".broken-" in name:
            problems.append("a file was moved aside: " + name)
    path = os.path.join(data, "prefs.db")
    if not os.path.exists(path):
        return None, problems
    db = sqlite3.connect(path)  # rolls a killed writer's journal back, as the game would
    try:
        verdict = db.execute("PRAGMA integrity_check").fetchone()[0]
        if verdict != "ok":
            problems.append("integrity check: " + verdict)
        rows = dict(db.execute("SELECT key, value FROM prefs").fetchall())
        aside = db.execute("SELECT count(*) FROM sqlite_master WHERE name = 'prefs_aside'")
        if aside.fetchone()[0]:
            problems.append("rows were set aside as unreadable")
    finally:
        db.close()
    for key in rows:
        if ".corrupt" in key:
            problems.append("a record was kept aside as corrupt: " + key)
    for key in RECORDS:
        text = rows.get(key)
        if text is None:
            continue
        if key == "AccountInfo" and isinstance(text, str) and text.startswith("egk1:"):
            continue
        try:
            if not isinstance(json.loads(text), dict):
                problems.append(key + " is not a JSON object")
        except (TypeError, ValueError):
            problems.append(key + " is not JSON")
    return rows.get("UserInfo"), problems


def play(rng, game):
    """Plays a few random steps; returns the distinct saved states seen, oldest first."""
    seen = []

    def note():
        text = game.saved_user()
        if text is not None and (not seen or seen[-1] != text):
            seen.append(text)

    game.ask(cmd="frames", count=2)
    note()
    for _ in range(rng.randint(0, 6)):
        step = rng.random()
        if step < 0.3:
            game.ask(cmd="tap", target={"ref": "QuickBuyButton"})
        elif step < 0.9:
            game.ask(cmd="advance", seconds=rng.choice([0.5, 1.5, 20, 59, 61, 90]))
        else:
            game.ask(cmd="frames", count=rng.randint(1, 30))
        note()
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--game", default=os.path.join(os.path.dirname(HERE), "build", "release",
                                                       "bin", "eggidle"))
    parser.add_argument("--assets", default=ASSETS)
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--data-dir", help="keep the save here (default: a temporary directory)")
    args = parser.parse_args()
    if args.kills < 1:
        parser.error("--kills must be at least 1")

    rng = random.Random(args.seed)
    scratch = None if args.data_dir else tempfile.TemporaryDirectory(prefix="eggidle-soak-")
    data = args.data_dir or scratch.name
    os.makedirs(data, exist_ok=True)
    tally = {"kills": 0, "mid_command": 0, "survived": 0, "lost": 0, "corrupt": 0, "newer": 0,
             "progressed": 0}
    history = []  # every saved state any round showed, oldest first
    ever_stored = False
    last_stored = None
    started = time.time()
    for n in range(args.kills):
        game = Round(args.game, data, args.assets)
        try:
            seen = play(rng, game)
            history.extend(s for s in seen if not history or history[-1] != s)
            if rng.random() < 0.7:
                # Killed inside a command: while frames run, often across an auto-save.
                game.send(cmd="advance", seconds=rng.choice([1, 30, 61, 120, 300]))
                time.sleep(rng.uniform(0, 0.05))
                tally["mid_command"] += 1
        except RuntimeError as e:
            print("round %d: %s" % (n, e))
            tally["corrupt"] += 1
            history = []
            continue
        finally:
            game.kill()
        tally["kills"] += 1
        stored, problems = check_store(data)
        if stored is not None and stored != last_stored:
            tally["progressed"] += 1  # the save moved on since the last kill: real work was kept
        last_stored = stored
        if problems:
            tally["corrupt"] += 1
            for p in problems:
                print("round %d: %s" % (n, p))
            continue
        recent = history[-2:]
        if stored is None and not ever_stored:
            tally["survived"] += 1  # killed before the first auto-save: nothing to keep yet
        elif stored in recent:
            tally["survived"] += 1
        elif stored in history or (stored is None and history):
            tally["lost"] += 1
            print("round %d: the save went back more than a minute of play" % n)
        else:
            tally["newer"] += 1  # written by the command the kill interrupted
            tally["survived"] += 1
            history.append(stored)
        ever_stored = ever_stored or stored is not None
        if stored is not None and history and history[-1] != stored:
            history = history[:history.index(stored) + 1] if stored in history else [stored]
    tally["seconds"] = round(time.time() - started)
    print(json.dumps(tally))
    if scratch:
        scratch.cleanup()
    return 0 if tally["lost"] == 0 and tally["corrupt"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
