"""Requests whose connection closes without an answer, against the embedded server's fault
injection: a dropped login and a dropped speed-up purchase end on the network-error window (the
request is not sent again behind the player's back), and retrying logs in or buys once."""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import (  # noqa: E402
    ASSETS, Game, find, in_main, seed_finished_guide, text_of, wait_for)


def error_window(game):
    return find(game, {"ref": "NetworkErrorDialog.retryBtn"}) is not None


def start(data, rules):
    """The game on a fresh save whose embedded server faults as `rules` say."""
    settings = json.load(open(os.path.join(ASSETS, "settings.json"), encoding="utf-8"))
    settings["localServer"]["faults"] = {"rules": rules}
    path = os.path.join(data, "settings.json")
    json.dump(settings, open(path, "w", encoding="utf-8"), ensure_ascii=False)
    seed_finished_guide(data)
    return Game(["--headless", "--data-dir", data, "--settings", path])


def dropped_login():
    with tempfile.TemporaryDirectory() as data:
        game = start(data, [{"path": "/api/v1/user/login", "fault": "drop", "times": 1}])
        try:
            wait_for(game, "the network-error window", lambda: error_window(game))
            assert not in_main(game)
            game.ok(cmd="tap", target={"ref": "NetworkErrorDialog.retryBtn"})
            wait_for(game, "the main scene after retry", lambda: in_main(game))
            wait_for(game, "the server's diamonds",
                     lambda: text_of(game, "DiamondPanel.diamondText") == "500")
            code, err = game.quit()
            assert code == 0, (code, err)
        finally:
            game.kill()


def dropped_speed_up():
    with tempfile.TemporaryDirectory() as data:
        game = start(data, [{"path": "/api/v1/coin/consume", "fault": "drop", "times": 1}])
        try:
            wait_for(game, "the main scene", lambda: in_main(game))
            wait_for(game, "the server's diamonds",
                     lambda: text_of(game, "DiamondPanel.diamondText") == "500")
            game.ok(cmd="tap", target={"ref": "SpeedUpButton"})
            game.ok(cmd="frames", count=5)
            game.ok(cmd="tap", target={"ref": "SpeedUpDialog.buyBtn"})
            wait_for(game, "the network-error window", lambda: error_window(game))
            assert text_of(game, "DiamondPanel.diamondText") == "500"
            # The window offers no retry of its own here: the player closes it and buys again.
            game.ok(cmd="tap", target={"ref": "NetworkErrorDialog.retryBtn"})
            game.ok(cmd="frames", count=5)
            assert not error_window(game)
            game.ok(cmd="tap", target={"ref": "SpeedUpDialog.buyBtn"})
            wait_for(game, "the purchase", lambda: text_of(game, "DiamondPanel.diamondText") == "200")
            assert find(game, {"ref": "SpeedUpDialog.buyBtn"}) is None  # the offer closed
            game.ok(cmd="advance", seconds=2)
            assert text_of(game, "DiamondPanel.diamondText") == "200"
            code, err = game.quit()
            assert code == 0, (code, err)
        finally:
            game.kill()


def main():
    for case in (dropped_login, dropped_speed_up):
        case()
        print("ok", case.__name__)


if __name__ == "__main__":
    main()
