"""eggidle --headless --scene Gallery --frames 3 --screenshot FILE writes the whole gallery."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import ASSETS, game_binary, read_png  # noqa: E402


def main():
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "out.png")
        run = subprocess.run([game_binary(), "--headless", "--scene", "Gallery", "--frames", "3",
                              "--screenshot", shot, "--assets", ASSETS],
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        assert run.stdout == "", "a plain run prints nothing on stdout: %r" % run.stdout
        width, height, px = read_png(shot)
        assert (width, height) == (720, 1280), (width, height)

        # Ask the game where the widgets are, then look at those pixels.
        probe = subprocess.run(
            [game_binary(), "--headless", "--scene", "Gallery", "--automation", "stdio",
             "--assets", ASSETS],
            input='{"cmd": "frames", "count": 3}\n{"cmd": "dump"}\n{"cmd": "quit"}\n',
            capture_output=True, text=True, timeout=120)
        assert probe.returncode == 0, probe.stderr
        answers = [json.loads(line) for line in probe.stdout.splitlines()]
        objects = [o for o in answers[1]["objects"] if "rect" in o]
        by_path = {}
        for o in objects:
            by_path.setdefault(o["path"], o)

        def region(path):
            x, y, w, h = by_path[path]["rect"]
            return int(x), int(1280 - y - h), int(w), int(h)  # to image rows, top-left origin

        def pixels(path):
            x0, y0, w, h = region(path)
            return [px[y][x] for y in range(max(y0, 0), min(y0 + h, 1280))
                    for x in range(max(x0, 0), min(x0 + w, 720))]

        # Every widget of the gallery shows: each covers pixels that differ from the backdrop.
        backdrop = px[2][2]
        for path in ["Canvas/Button", "Canvas/Bar/Fill", "Canvas/Options/Option1", "Canvas/Switch",
                     "Canvas/Input", "Canvas/Panel", "Canvas/Raw", "Canvas/Egg", "Canvas/Silhouette",
                     "Canvas/List", "Canvas/ListScrollbar"]:
            assert path in by_path, "missing widget " + path
            differing = sum(1 for p in pixels(path) if abs(p[0] - backdrop[0]) + abs(p[1] - backdrop[1])
                            + abs(p[2] - backdrop[2]) > 30)
            assert differing > 100, "%s is not visible (%d pixels)" % (path, differing)

        # The line of Chinese text has ink: a fair share of bright pixels on the dark backdrop,
        # spread over the line's width.
        ink = [p for p in pixels("Canvas/ChineseText") if sum(p[:3]) > 600]
        assert len(ink) > 1500, "Chinese text is not legible (%d bright pixels)" % len(ink)
        x0, y0, w, h = region("Canvas/ChineseText")
        columns = {x for x in range(x0, x0 + 400) for y in range(y0, y0 + h) if sum(px[y][x][:3]) > 600}
        assert len(columns) > 200, "the text's ink is bunched (%d columns)" % len(columns)

        # The silhouette is black where the egg is drawn.
        dark = [p for p in pixels("Canvas/Silhouette") if p[3] == 255 and sum(p[:3]) < 30]
        assert len(dark) > 2000, len(dark)
    print("gallery screenshot: ok")


if __name__ == "__main__":
    main()
