"""Plays a new player's first session through --headless --automation stdio against the embedded
local server: the whole first-run guide (buy, merge, the free smash, the coupons and their cash
value, the currency panel), then bubbles and the flying egg, a coin and a diamond bubble paid
through the prize window, the daily login task claimed, the music switched off; after a restart
`eggidle records` holds the balances, the task records and the finished guide."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from eggidle_e2e import ASSETS, Game, game_binary, wait_for  # noqa: E402


def station(i, field=None):
    ref = "MergeContent.mergeItemStations[%d]" % i
    return {"ref": ref + "." + field if field else ref}


def paths(game):
    return [o["path"] for o in game.dump()]


def shown(game, path):
    return path in paths(game)


def text(game, ref):
    return game.ok(cmd="find", target={"ref": ref})["object"]["text"]


def guide_step(game):
    for step in range(1, 7):
        if shown(game, "GuideDialog/Content/Step%dPanel" % step):
            return step
    return None


def play_guide(game):
    # The boot (configuration, login, tables) ends in the main scene with the guide's first step.
    wait_for(game, "the guide's first step", lambda: guide_step(game) == 1)
    # Step 1: only the quick-buy button takes the click.
    game.ok(cmd="tap", target={"ref": "ShopButton"})
    game.ok(cmd="frames", count=5)
    assert not shown(game, "ShopDialog")
    game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
    game.ok(cmd="frames", count=5)
    assert guide_step(game) == 2
    # Step 2: the two eggs merge into a new level.
    game.ok(cmd="drag", **{"from": station(0)}, to=station(1), steps=8)
    game.ok(cmd="frames", count=40)
    assert guide_step(game) == 3
    # Steps 3 and 4: the free smash, in a smash dialog without a close button.
    game.ok(cmd="tap", target={"ref": "GuideDialog.step3Btn"})
    game.ok(cmd="frames", count=5)
    assert guide_step(game) == 4
    assert shown(game, "SmashEggDialog")
    assert not shown(game, "SmashEggDialog/Content/CloseBtn")
    game.ok(cmd="tap", target={"ref": "SmashEggDialog.freeSmashBtn"})
    game.ok(cmd="frames", count=5)
    game.ok(cmd="tap", target={"ref": "SmashEggDialog.eggBtn1"})
    # Step 5: the coupons won and their cash value, once the smash dialog has gone.
    wait_for(game, "guide step 5", lambda: guide_step(game) == 5)
    assert not shown(game, "SmashEggDialog")
    won = int(text(game, "GuideDialog.step5RedEnvelopeText1"))
    value = text(game, "GuideDialog.step5RedEnvelopeText2")
    assert won > 0 and value.startswith("%d=" % won) and value.endswith("元"), (won, value)
    cents = won // 100
    yuan = "%d.%02d" % (cents // 100, cents % 100)
    yuan = yuan.rstrip("0").rstrip(".")
    assert value == "%d=%s元" % (won, yuan), (value, yuan)
    assert text(game, "DiamondPanel.redEnvelopeText") == str(won)
    # Step 6: the currency panel; a tap ends the guide.
    game.ok(cmd="tap", target={"ref": "GuideDialog.step5Btn"})
    game.ok(cmd="frames", count=5)
    assert guide_step(game) == 6
    game.ok(cmd="tap", target={"ref": "GuideDialog.step6Panel"})
    game.ok(cmd="frames", count=5)
    assert not shown(game, "GuideDialog")
    return won


def bubbles(game):
    """(station index, "Coin" or "Ingot") of every bubble on the board."""
    out = []
    for p in paths(game):
        parts = p.split("/")
        if len(parts) == 5 and parts[1] == "Board" and parts[3] == "Bubble" and \
                parts[4] in ("Coin", "Ingot"):
            out.append((int(parts[2][len("Station"):]), parts[4]))
    return out


def open_bubble(game, index):
    game.ok(cmd="tap", target=station(index, "bubbleBtn"))
    game.ok(cmd="frames", count=5)
    assert shown(game, "PrizeMoneyDialog")
    title = text(game, "PrizeMoneyDialog.titleText")
    game.ok(cmd="advance", seconds=3.5)  # the close button's hold-back
    game.ok(cmd="tap", target={"ref": "PrizeMoneyDialog.closeButton"})
    game.ok(cmd="frames", count=5)
    assert not shown(game, "PrizeMoneyDialog")
    game.dismiss_interstitial()
    return title


def main():
    with tempfile.TemporaryDirectory() as data:
        game = Game(["--headless", "--data-dir", data])
        try:
            game.ok(cmd="frames", count=5)
            coupons = play_guide(game)

            # Bubbles come once a minute and the flying egg crosses the screen.
            start = game.ok(cmd="find", target={"ref": "FlyEgg"})["object"]["rect"]
            seen = {}
            for _ in range(20):
                game.ok(cmd="advance", seconds=61)
                # Every bubble is opened: new ones come only once the board has none.
                for index, kind in bubbles(game):
                    money = text(game, "MoneyPanel.moneyText")
                    diamonds = int(text(game, "DiamondPanel.diamondText"))
                    title = open_bubble(game, index)
                    if kind == "Coin":
                        assert title.endswith("铜钱"), title
                        assert text(game, "MoneyPanel.moneyText") != money
                    else:
                        assert title.startswith("获得") and title.endswith("金元宝"), title
                        paid = int(title[2:-3])
                        wait_for(game, "the diamonds", lambda: int(
                            text(game, "DiamondPanel.diamondText")) == diamonds + paid)
                    seen[kind] = title
                if len(seen) == 2:
                    break
            assert len(seen) == 2, seen
            flying = game.ok(cmd="find", target={"ref": "FlyEgg"})["object"]["rect"]
            game.ok(cmd="frames", count=60)
            later = game.ok(cmd="find", target={"ref": "FlyEgg"})["object"]["rect"]
            assert (start != flying) or (flying != later), (start, flying, later)

            # The login task: the badge counts it, claiming pays its diamonds through the server.
            assert shown(game, "MainCanvas/TaskButton/RedPoint")
            diamonds = int(text(game, "DiamondPanel.diamondText"))
            game.ok(cmd="tap", target={"ref": "TaskButton"})
            game.ok(cmd="frames", count=5)
            claim = "TaskDialog/Content/DailyTaskContent/Viewport/Content/TaskItem1/ClaimBtn"
            game.ok(cmd="tap", target={"path": claim})
            game.ok(cmd="frames", count=5)
            title = text(game, "PrizeMoneyDialog.titleText")
            assert title == "获得20金元宝", title
            game.ok(cmd="advance", seconds=3.5)
            game.ok(cmd="tap", target={"ref": "PrizeMoneyDialog.closeButton"})
            game.ok(cmd="frames", count=2)
            game.dismiss_interstitial()
            wait_for(game, "the task's diamonds",
                     lambda: int(text(game, "DiamondPanel.diamondText")) == diamonds + 20)
            assert game.obj(claim + "/Label")["text"] == "已领取"
            game.ok(cmd="key", key="escape")
            game.ok(cmd="frames", count=5)

            # The music switch.
            game.ok(cmd="tap", target={"ref": "SettingPanel.settingBtn"})
            game.ok(cmd="frames", count=2)
            game.ok(cmd="tap", target={"ref": "SettingPanel.musicBtn"})
            game.ok(cmd="frames", count=2)
            music = game.ok(cmd="find", target={"ref": "SettingPanel.musicBtn"})["object"]
            assert music["sprite"] == "btn_music_off", music

            final_diamonds = int(text(game, "DiamondPanel.diamondText"))
            final_coupons = int(text(game, "DiamondPanel.redEnvelopeText"))
            assert final_coupons == coupons
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()

        # After a restart the records hold it all, and the guide does not come back.
        game = Game(["--headless", "--data-dir", data])
        try:
            wait_for(game, "the main scene", lambda: shown(game, "MainCanvas/TaskButton"))
            game.ok(cmd="frames", count=5)
            assert not shown(game, "GuideDialog")
            code, err = game.quit()
            assert code == 0, err
        finally:
            game.kill()
        records = json.loads(subprocess.run(
            [game_binary(), "records", "--data-dir", data, "--assets", ASSETS],
            capture_output=True, text=True, timeout=60, check=True).stdout)
        assert records["CounterInfo"]["userGuideStep"] == 6, records["CounterInfo"]
        assert records["UserInfo"]["diamond"] == final_diamonds, records["UserInfo"]
        assert records["UserInfo"]["redEnvelope"] == final_coupons, records["UserInfo"]
        login = records["TaskInfo"]["_dailyTasks"]["1"]
        assert login["currentTime"] == 1 and login["isReceived"] is True, login
        assert records["SettingInfo"]["isMusicOn"] is False, records["SettingInfo"]
    print("rewards: ok")


if __name__ == "__main__":
    main()
