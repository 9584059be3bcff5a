"""Plays the core loop on a save past the first-run guide through --headless --automation stdio: buy eggs with the
quick-buy button, merge them to a new level, read the money panel, sell an egg, quit, start
again and find the same board."""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, seed_finished_guide  # noqa: E402

STATIONS = 12


def station(i, field=None):
    ref = "MergeContent.mergeItemStations[%d]" % i
    return {"ref": ref + "." + field if field else ref}


def levels(game):
    """The level shown on each station: its badge text, or 0 when the badge is hidden."""
    out = []
    for i in range(STATIONS):
        answer = game.ask(cmd="find", target=station(i, "lvText"))
        out.append(int(answer["object"]["text"][2:]) if answer["ok"] else 0)
    return out


def stored(game):
    value = game.ok(cmd="prefs", key="UserInfo")["value"]
    return json.loads(value)


def text(game, ref):
    return game.ok(cmd="find", target={"ref": ref})["object"]["text"]


def close_dialogs(game):
    """Closes whatever dialog a new level opened, with the back key."""
    for _ in range(3):
        if not any("Dialog" in c for o in game.dump() for c in o["components"]):
            return
        game.ok(cmd="key", key="escape")
        game.ok(cmd="frames", count=30)


def main():
    with tempfile.TemporaryDirectory() as data:
        seed_finished_guide(data)
        game = Game(["--headless", "--scene", "Main", "--data-dir", data])
        try:
            game.ok(cmd="frames", count=2)
            assert levels(game) == [1] + [0] * 11, levels(game)
            assert text(game, "MoneyPanel.moneyText") == "200"

            # One egg from the quick-buy button lands on the first free station.
            game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
            game.ok(cmd="frames", count=5)
            assert levels(game)[:2] == [1, 1], levels(game)
            assert text(game, "MoneyPanel.moneyText") == "100"

            # Two level-1 eggs merge into a new highest level on the target station.
            game.ok(cmd="drag", **{"from": station(0)}, to=station(1), steps=8)
            game.ok(cmd="frames", count=40)  # the level-up animation
            close_dialogs(game)
            board = levels(game)
            assert board[:2] == [0, 2], board
            assert stored(game)["maxEggLv"] == 2
            assert "2" in text(game, "MoneyPanel.maxLvInfo"), text(game, "MoneyPanel.maxLvInfo")
            assert text(game, "MoneyPanel.moneyEarnText").endswith("/秒")

            # The station earns; enough coins come in for a second egg.
            game.ok(cmd="advance", seconds=240)
            coins_before = stored(game)["coin"]
            game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
            game.ok(cmd="frames", count=5)
            # It lands on the first free place: bubbles, which come once the guide is done, may
            # hold the earlier ones.
            board = levels(game)
            assert board[1] == 2 and board.count(1) == 1, board
            bought = board.index(1)

            # The highest egg cannot be sold; the lower one can.
            game.ok(cmd="drag", **{"from": station(1)}, to={"ref": "RecycleButton"}, steps=8)
            assert levels(game)[1] == 2
            assert text(game, "MessageBoxManager.messageText") == "不可回收当前最高等级的蛋"
            game.ok(cmd="drag", **{"from": station(bought)}, to={"ref": "RecycleButton"}, steps=8)
            game.ok(cmd="frames", count=2)
            board = levels(game)
            assert board[bought] == 0 and board[1] == 2, board
            message = text(game, "GameMainUI.messageText")
            assert message.startswith("回收了") and message.endswith("铜钱"), message
            assert stored(game)["coin"] > coins_before - 200, stored(game)

            final = levels(game)
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()

        # A new start shows the board as it was left.
        game = Game(["--headless", "--scene", "Main", "--data-dir", data])
        try:
            game.ok(cmd="frames", count=2)
            assert levels(game) == final, (levels(game), final)
            assert stored(game)["stationLv"] == final
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()
    print("board: ok")


if __name__ == "__main__":
    main()
