"""The smash dialog's hammer strikes the egg the player picked: for each of the three eggs, the
hammer's head (its "Head" box, read from the dumped rectangles while the hammer shows) sits on
that egg's picture and on no other, and the whole hammer stays inside the dialog."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, seed_records, wait_for  # noqa: E402

DIALOG = "SmashEggDialog/Content"


def rects(game):
    return {o["path"]: o["rect"] for o in game.dump() if "rect" in o}


def centre(r):
    return r[0] + r[2] / 2, r[1] + r[3] / 2


def inside(point, r):
    return r[0] <= point[0] <= r[0] + r[2] and r[1] <= point[1] <= r[1] + r[3]


def overlap(a, b):
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return max(w, 0) * max(h, 0)


def strike(game, egg):
    """Runs a free try on `egg` and returns the rectangles while the hammer is down on it."""
    game.ok(cmd="tap", target={"ref": "SmashButton"})
    game.ok(cmd="frames", count=5)
    game.ok(cmd="tap", target={"ref": "SmashEggDialog.freeSmashBtn"})
    game.ok(cmd="frames", count=5)
    game.ok(cmd="tap", target={"path": "%s/Egg%d" % (DIALOG, egg)})
    # The server draws the prize; the hammer comes with its answer and swings down in 0.1 s.
    wait_for(game, "the hammer", lambda: game.ask(
        cmd="find", target={"path": DIALOG + "/Hammer"}).get("ok"))
    game.ok(cmd="advance", seconds=0.15)
    seen = rects(game)
    assert DIALOG + "/Hammer/Head" in seen, "the hammer is gone before it was seen"
    return seen


def main():
    # A free try is followed by a video offer, so each egg gets a start of its own.
    for egg in range(3):
        with tempfile.TemporaryDirectory() as data:
            seed_records(data, {"CounterInfo": {"userGuideStep": 6, "freeSmashCount": 1},
                                "UserInfo": {"maxEggLv": 3, "stationLv": [3] + [0] * 11}})
            game = Game(["--headless", "--data-dir", data])
            try:
                game.ok(cmd="frames", count=5)
                wait_for(game, "the main screen", lambda: game.ask(
                    cmd="find", target={"ref": "SmashButton"}).get("ok"))
                r = strike(game, egg)
                head = r[DIALOG + "/Hammer/Head"]
                pictures = [r["%s/Egg%d/EggImg" % (DIALOG, i)] for i in range(3)]
                assert inside(centre(head), pictures[egg]), (egg, head, pictures[egg])
                assert overlap(head, pictures[egg]) >= 0.5 * head[2] * head[3], (egg, head)
                for other in range(3):
                    if other != egg:
                        assert overlap(head, pictures[other]) == 0, (egg, other, head)
                hammer, frame = r[DIALOG + "/Hammer"], r[DIALOG]
                assert frame[0] <= hammer[0] and hammer[0] + hammer[2] <= frame[0] + frame[2], \
                    (egg, hammer, frame)
                code, err = game.quit()
                assert code == 0, err
            finally:
                game.kill()


if __name__ == "__main__":
    main()
