"""The game in English: --language en, the `language` setting of the player's override or an
English locale puts the main screen, the code's texts (the income line, the level line, a toast)
and the egg names in English; C or no choice keeps the Chinese the game is written in, and the
flag beats the locale."""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import Game, seed_records, wait_for  # noqa: E402


def text_of(game, path):
    target = {"path": path} if "/" in path else {"ref": path}
    answer = game.ask(cmd="find", target=target)
    return answer["object"].get("text") if answer.get("ok") else None


def main_screen(args, env_changes):
    """The main screen's shop label, level line and income line, and the toast of a tap on the
    buy button with a full board: one game with `args` and the environment changed."""
    env = dict(os.environ)
    for k, v in env_changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    with tempfile.TemporaryDirectory() as data:
        # A full board: the buy button says there is no room.
        seed_records(data, {"UserInfo": {"coin": 1e9, "maxEggLv": 3, "stationLv": [1] * 12},
                            "CounterInfo": {"userGuideStep": 6}})
        game = Game(["--headless", "--scene", "Main", "--data-dir", data] + args, env=env)
        try:
            wait_for(game, "the main screen", lambda: text_of(game, "MainCanvas/ShopButton/Label"))
            game.ok(cmd="frames", count=3)
            seen = {
                "shop": text_of(game, "MainCanvas/ShopButton/Label"),
                "level": text_of(game, "MainCanvas/MoneyPanel/MaxLvInfo"),
                "income": text_of(game, "MainCanvas/MoneyPanel/EarnText"),
            }
            game.ok(cmd="tap", target={"path": "MainCanvas/QuickBuyButton"})
            game.ok(cmd="frames", count=3)
            seen["toast"] = text_of(game, "MessageBoxManager.messageText")
            code, err = game.quit()
            assert code == 0, err
            return seen
        finally:
            game.kill()


def main():
    english = {"LC_ALL": None, "LC_MESSAGES": None, "LANG": None}
    seen = main_screen(["--language", "en"], dict(english, LC_ALL="C.UTF-8"))
    assert seen["shop"] == "Shop", seen
    assert seen["level"] == "Level 3 Strawberry Egg", seen
    assert seen["income"].endswith("/s"), seen
    assert seen["toast"] == "No free space", seen

    with tempfile.TemporaryDirectory() as config:
        os.makedirs(os.path.join(config, "eggidle"))
        with open(os.path.join(config, "eggidle", "settings.json"), "w") as f:
            json.dump({"language": "en"}, f)
        # The override is read only where the shipped settings are: no --settings here.
        seen = main_screen([], dict(english, XDG_CONFIG_HOME=config, LC_ALL="C"))
    assert seen["shop"] == "Shop", seen

    seen = main_screen([], dict(english, LANG="en_GB.UTF-8"))
    assert seen["shop"] == "Shop", seen

    seen = main_screen([], dict(english, LC_ALL="C"))
    assert seen["shop"] == "商店", seen
    assert seen["level"] == "当前等级: LV.3 草莓蛋", seen
    assert seen["toast"] == "无空余位置", seen

    seen = main_screen(["--language", "zh"], dict(english, LANG="en_US.UTF-8"))
    assert seen["shop"] == "商店", seen
    print("ok")


if __name__ == "__main__":
    main()
