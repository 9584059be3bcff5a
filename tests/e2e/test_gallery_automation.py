"""Drives the widget gallery through --automation stdio, as a player would."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, read_png  # noqa: E402


def texts(dump):
    return {o["path"]: o.get("text") for o in dump if "text" in o}


def row_labels(dump):
    rows = [o for o in dump if o["path"].endswith("/Row/Label") and o.get("text")]
    return sorted(rows, key=lambda o: -o["rect"][1])  # top of the list first


def main():
    game = Game(["--headless", "--scene", "Gallery"])
    try:
        game.ok(cmd="frames", count=2)
        before = game.dump()
        assert texts(before)["Canvas/ClickCount"] == "点击次数：0", texts(before)
        assert texts(before)["Canvas/ChineseText"] == "你好，世界！这是一行中文文本。"

        # A tap on the button fires it once.
        tap = game.ok(cmd="tap", target={"path": "Canvas/Button"})
        assert tap["hit"].startswith("Canvas/Button"), tap
        assert game.obj("Canvas/ClickCount")["text"] == "点击次数：1"

        # The toggle group switches from the first option to the second.
        assert game.obj("Canvas/Options/Option1")["isOn"] is True
        game.ok(cmd="tap", target={"path": "Canvas/Options/Option2"})
        assert game.obj("Canvas/Options/Option2")["isOn"] is True
        assert game.obj("Canvas/Options/Option1")["isOn"] is False
        assert game.obj("Canvas/Selection")["text"] == "已选择：选项二"

        # Typing into the digits-only field keeps the digits.
        game.ok(cmd="type", target={"path": "Canvas/Input"}, text="12ab34")
        assert game.obj("Canvas/Input/Text")["text"] == "1234"
        assert game.obj("Canvas/InputEcho")["text"] == "输入：1234"

        # Dragging the list upwards scrolls later rows into view; the rows are recycled.
        first = row_labels(game.dump())
        assert first and first[0]["text"] == "第1行", [r["text"] for r in first]
        lst = game.obj("Canvas/List")["rect"]
        cx, cy = lst[0] + lst[2] / 2, lst[1] + lst[3] / 2
        game.ok(cmd="drag", **{"from": {"x": cx, "y": cy - 150}}, to={"x": cx, "y": cy + 150}, steps=10)
        game.ok(cmd="frames", count=30)
        after = row_labels(game.dump())
        assert after[0]["text"] != "第1行", [r["text"] for r in after]
        assert len(after) <= len(first) + 2, "rows should be reused, not piled up"
        # A drag that started on the list clicked nothing.
        assert game.obj("Canvas/ClickCount")["text"] == "点击次数：1"

        game.ok(cmd="key", key="escape")
        bad = game.ask(cmd="tap", target={"path": "Canvas/NoSuchWidget"})
        assert bad["ok"] is False and "NoSuchWidget" in bad["error"], bad
        assert game.ask(cmd="fly")["ok"] is False

        with tempfile.TemporaryDirectory() as tmp:
            shot = os.path.join(tmp, "shot.png")
            game.ok(cmd="screenshot", file=shot)
            w, h, _ = read_png(shot)
            assert (w, h) == (720, 1280), (w, h)

        code, err = game.quit()
        assert code == 0, err
        # Standard output carried nothing but answers (each parsed as JSON in ask()).
        assert all(line.startswith("{") for line in game.stdout_lines)
    finally:
        game.kill()
    print("gallery automation: ok")


if __name__ == "__main__":
    main()
