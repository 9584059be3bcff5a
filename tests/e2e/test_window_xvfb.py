"""A real window under Xvfb: real mouse clicks fire a button, a real drag scrolls the list, and
the frame rate holds at the cap although software GL ignores vsync."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, have_xvfb, start_xvfb, to_window, xdo  # noqa: E402


def centre(game, path):
    x, y, w, h = game.obj(path)["rect"]
    return x + w / 2, y + h / 2


def main():
    if not have_xvfb():
        print("skipped: Xvfb or xdotool missing (scripts/setup.sh installs them)")
        return
    xvfb, env = start_xvfb()
    game = None
    try:
        game = Game(["--scene", "Gallery"], env=env)
        game.ok(cmd="frames", count=5)
        window = xdo(env, "search", "--sync", "--pid", game.proc.pid).split()[0]
        # The game's one name, as on its start screen.
        assert xdo(env, "getwindowname", window).strip() == "蛋蛋合成"

        # The cap holds the loop at 60 frames a second at most (a sanitizer build on a busy
        # machine may well draw fewer; it must not spin unbounded).
        start = game.ok(cmd="frames", count=0)["frame"]
        time.sleep(1.0)
        per_second = game.ok(cmd="frames", count=0)["frame"] - start
        assert 3 <= per_second <= 66, "%d frames in a second" % per_second

        # A real click on the button.
        bx, by = to_window(*centre(game, "Canvas/Button"))
        xdo(env, "mousemove", "--window", window, bx, by)
        time.sleep(0.2)
        xdo(env, "click", "1")
        deadline = time.time() + 5
        while game.obj("Canvas/ClickCount")["text"] != "点击次数：1":
            assert time.time() < deadline, game.obj("Canvas/ClickCount")["text"]
            time.sleep(0.05)

        # A real drag on the list scrolls it.
        def top_row():
            rows = [o for o in game.dump() if o["path"].endswith("/Row/Label") and o.get("text")]
            return max(rows, key=lambda o: o["rect"][1])["text"]

        assert top_row() == "第1行"
        lx, ly = centre(game, "Canvas/List")
        sx, sy = to_window(lx, ly - 150)
        xdo(env, "mousemove", "--window", window, sx, sy)
        time.sleep(0.1)
        xdo(env, "mousedown", "1")
        for i in range(1, 13):
            time.sleep(0.06)
            wx, wy = to_window(lx, ly - 150 + 25 * i)
            xdo(env, "mousemove", "--window", window, wx, wy)
        time.sleep(0.1)
        xdo(env, "mouseup", "1")
        time.sleep(0.5)
        assert top_row() != "第1行", "the list did not scroll"
        assert game.obj("Canvas/ClickCount")["text"] == "点击次数：1", "the drag clicked"

        code, err = game.quit()
        assert code == 0, err
        game = None

        # The title follows the player's language like every other text.
        game = Game(["--scene", "Gallery", "--language", "en"], env=env)
        game.ok(cmd="frames", count=2)
        window = xdo(env, "search", "--sync", "--pid", game.proc.pid).split()[0]
        assert xdo(env, "getwindowname", window).strip() == "Egg Merge"
        code, err = game.quit()
        assert code == 0, err
    finally:
        if game:
            game.kill()
        xvfb.terminate()
        xvfb.wait()
    print("window under Xvfb: ok")


if __name__ == "__main__":
    main()
