"""The board in a real window under Xvfb, played with the real mouse: a click on the quick-buy
button buys an egg, a drag merges two eggs, and the quit SDL raises when the window is closed
(SIGTERM reaches the game as that same quit) saves the board for the next start."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import (ASSETS, Game, game_binary, have_xvfb, limit_run, start_xvfb,  # noqa: E402
                         to_window, xdo)

def centre(game, ref):
    x, y, w, h = game.ok(cmd="find", target={"ref": ref})["object"]["rect"]
    return x + w / 2, y + h / 2


def level(game, i):
    answer = game.ask(cmd="find", target={"ref": "MergeContent.mergeItemStations[%d].lvText" % i})
    return int(answer["object"]["text"][2:]) if answer["ok"] else 0


def wait_for(what, check, seconds=10):
    deadline = time.time() + seconds
    while not check():
        assert time.time() < deadline, what
        time.sleep(0.05)


def main():
    limit_run(120, "the window test")
    if not have_xvfb():
        print("skipped: Xvfb or xdotool missing (scripts/setup.sh installs them)")
        return
    xvfb, env = start_xvfb()
    game = None
    try:
        with tempfile.TemporaryDirectory() as data:
            game = Game(["--scene", "Main", "--data-dir", data], env=env)
            game.ok(cmd="frames", count=5)
            window = xdo(env, "search", "--sync", "--pid", game.proc.pid).split()[0]

            # A real click on the quick-buy button puts a second level-1 egg on the board.
            bx, by = to_window(*centre(game, "QuickBuyButton"))
            xdo(env, "mousemove", "--window", window, bx, by)
            time.sleep(0.2)
            xdo(env, "click", "1")
            wait_for("the bought egg", lambda: level(game, 1) == 1)

            # A real drag of the first egg onto the second merges them.
            fx, fy = centre(game, "MergeContent.mergeItemStations[0]")
            tx, ty = centre(game, "MergeContent.mergeItemStations[1]")
            xdo(env, "mousemove", "--window", window, *to_window(fx, fy))
            time.sleep(0.1)
            xdo(env, "mousedown", "1")
            for i in range(1, 11):
                time.sleep(0.05)
                xdo(env, "mousemove", "--window", window,
                    *to_window(fx + (tx - fx) * i / 10, fy + (ty - fy) * i / 10))
            time.sleep(0.1)
            xdo(env, "mouseup", "1")
            wait_for("the merged egg", lambda: level(game, 1) == 2 and level(game, 0) == 0)

            # Closing: the game saves and ends cleanly.
            game.proc.send_signal(signal.SIGTERM)
            game.proc.communicate(timeout=60)
            assert game.proc.returncode == 0, game.proc.returncode
            records = subprocess.run([game_binary(), "records", "--data-dir", data, "--assets",
                                      ASSETS], env=env, capture_output=True, text=True,
                                     timeout=60, check=True).stdout
            user = json.loads(records)["UserInfo"]
            assert user["stationLv"][:2] == [0, 2], user["stationLv"]
            assert user["maxEggLv"] == 2, user
    finally:
        signal.alarm(0)
        if game:
            game.kill()
        xvfb.terminate()
        xvfb.wait()
    print("board in a window: ok")


if __name__ == "__main__":
    main()
