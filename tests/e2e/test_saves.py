"""What reaches the disk, and what the game does to a save it did not expect: the auto-save
survives a SIGKILL, terminal signals quit and save, a second game on one save is refused, a
locked or failing store is left alone and said, and the data directory keeps its mode."""

import json
import os
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import ASSETS, Game, game_binary  # noqa: E402


def stored(data, key="UserInfo"):
    """The committed text of `key` in the save, as another program sees it."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "prefs.db"), uri=True)
    try:
        row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        return json.loads(row[0]) if row else None
    finally:
        db.close()


def wait_for(predicate, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def run(*args, timeout=60):
    return subprocess.run([game_binary(), "--assets", ASSETS] + list(args), capture_output=True,
                          text=True, timeout=timeout)


def buy_one(game):
    game.ok(cmd="frames", count=2)
    game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
    game.ok(cmd="frames", count=5)


def two_eggs(user):
    return user is not None and user["stationLv"][:2] == [1, 1]


def auto_save_survives_sigkill():
    with tempfile.TemporaryDirectory() as data:
        game = Game(["--headless", "--scene", "Main", "--data-dir", data])
        try:
            buy_one(game)
            game.ok(cmd="advance", seconds=2)  # the first auto-save runs 1 s after start
            assert wait_for(lambda: os.path.exists(os.path.join(data, "prefs.db")) and
                            two_eggs(stored(data))), "the auto-save never reached the disk"
        finally:
            game.proc.send_signal(signal.SIGKILL)
            game.proc.wait()
        assert two_eggs(stored(data))


def signals_quit_and_save():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        with tempfile.TemporaryDirectory() as data:
            game = Game(["--headless", "--scene", "Main", "--data-dir", data])
            try:
                buy_one(game)  # no auto-save yet: only the quit can keep this egg
                game.proc.send_signal(sig)
                _, err = game.proc.communicate(timeout=30)
                assert game.proc.returncode == 0, (sig, game.proc.returncode, err)
            finally:
                game.kill()
            assert two_eggs(stored(data)), (sig, stored(data))


def second_instance_refused():
    with tempfile.TemporaryDirectory() as data:
        game = Game(["--headless", "--scene", "Main", "--data-dir", data])
        try:
            game.ok(cmd="frames", count=2)
            # Nothing in the save can be deleted to break the lock (a "lock" file once could).
            for name in os.listdir(data):
                if name == "lock":
                    os.remove(os.path.join(data, name))
            second = run("--headless", "--frames", "3", "--data-dir", data)
            assert second.returncode == 2, second
            assert "already running" in second.stderr, second.stderr
            # Looking at the save beside a running game is fine.
            records = run("records", "--data-dir", data)
            assert records.returncode == 0, records.stderr
            assert "UserInfo" in json.loads(records.stdout)
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()


def locked_store_left_in_place():
    with tempfile.TemporaryDirectory() as data:
        assert run("--headless", "--frames", "3", "--data-dir", data).returncode == 0
        db_path = os.path.join(data, "prefs.db")
        with open(db_path, "rb") as f:
            before = f.read()
        listing = sorted(os.listdir(data))
        holder = sqlite3.connect(db_path, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            r = run("--headless", "--frames", "3", "--data-dir", data)
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        assert r.returncode == 2, r
        assert "left as it is" in r.stderr, r.stderr
        assert sorted(os.listdir(data)) == listing, os.listdir(data)  # nothing moved aside
        with open(db_path, "rb") as f:
            assert f.read() == before


def failing_commits_are_said():
    with tempfile.TemporaryDirectory() as data:
        assert run("--headless", "--frames", "3", "--data-dir", data).returncode == 0
        db = sqlite3.connect(os.path.join(data, "prefs.db"))
        for event in ("INSERT", "UPDATE", "DELETE"):
            db.execute("CREATE TRIGGER no_%s BEFORE %s ON prefs BEGIN "
                       "SELECT RAISE(ABORT, 'writes refused'); END" % (event.lower(), event))
        db.commit()
        db.close()
        game = Game(["--headless", "--scene", "Main", "--data-dir", data])
        try:
            buy_one(game)
            game.ok(cmd="advance", seconds=1.2)  # the first auto-save and its failed write
            game.ok(cmd="advance", seconds=60)   # the next one finds the failure and says it
            shown = [o.get("text") for o in game.dump()]
            assert "无法保存游戏进度，请检查存储空间" in shown, shown
            code, err = game.quit()
        finally:
            game.kill()
        assert code == 1, (code, err)
        assert "writes refused" in err and "did not reach the disk" in err, err


def directory_modes():
    with tempfile.TemporaryDirectory() as parent:
        os.chmod(parent, 0o755)
        assert run("--headless", "--frames", "3", "--data-dir", parent).returncode == 0
        assert stat.S_IMODE(os.stat(parent).st_mode) == 0o755
        made = os.path.join(parent, "new", "save")
        assert run("--headless", "--frames", "3", "--data-dir", made).returncode == 0
        assert stat.S_IMODE(os.stat(made).st_mode) == 0o700
        for name in ("prefs.db", "keystore"):
            mode = stat.S_IMODE(os.stat(os.path.join(made, name)).st_mode)
            assert mode == 0o600, (name, oct(mode))


def records_never_makes_a_store():
    with tempfile.TemporaryDirectory() as parent:
        empty = os.path.join(parent, "empty")
        os.mkdir(empty)
        missing = os.path.join(parent, "missing")
        for d in (empty, missing):
            r = run("records", "--data-dir", d)
            assert r.returncode == 1 and r.stdout == "", r
            assert d in r.stderr, r.stderr
        assert os.listdir(empty) == [] and not os.path.exists(missing)
        broken = os.path.join(parent, "broken")
        os.mkdir(broken)
        with open(os.path.join(broken, "prefs.db"), "w") as f:
            f.write("not a database at all")
        r = run("records", "--data-dir", broken)
        assert r.returncode == 1 and "prefs.db" in r.stderr, r
        assert os.listdir(broken) == ["prefs.db"], os.listdir(broken)


def main():
    for case in (auto_save_survives_sigkill, signals_quit_and_save, second_instance_refused,
                 locked_store_left_in_place, failing_commits_are_said, directory_modes,
                 records_never_makes_a_store):
        case()
        print("ok", case.__name__)


if __name__ == "__main__":
    main()
