"""Ads and reports end to end on a fresh data directory: the game boots and logs in against its
embedded server, buys two eggs and merges them to a new level, opens the speed-up offer and
watches its reward video to the end in the desktop ad network's overlay, which speeds the board
up. Then the reports the SDK stand-ins wrote under <data-dir>/reports/ and the analytics posts the
local server stored hold, in order, what the game reported."""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import ASSETS, Game, find, game_binary, seed_finished_guide, wait_for  # noqa: E402


def level(game, i):
    obj = find(game, {"ref": "MergeContent.mergeItemStations[%d].lvText" % i})
    return int(obj["text"][2:]) if obj and obj.get("text", "").startswith("LV") else 0


def lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def server_binary():
    return os.path.join(os.path.dirname(game_binary()), "eggidle-server")


def stored_posts(data):
    """The analytics posts the local server stored, oldest first: (path, form)."""
    printed = subprocess.run([server_binary(), "--reports", "--db", os.path.join(data, "server.db")],
                             capture_output=True, text=True, timeout=60, check=True).stdout
    return [(line.split(" ", 2)[1], json.loads(line.split(" ", 2)[2]))
            for line in printed.splitlines() if line.strip()]


def main():
    with tempfile.TemporaryDirectory() as data:
        settings = json.load(open(os.path.join(ASSETS, "settings.json"), encoding="utf-8"))
        # Loads that always answer, quickly; a short video.
        settings["ads"]["simulator"].update(
            {"failShare": 0, "minDelay": 0.05, "maxDelay": 0.1, "rewardSeconds": 6})
        path = os.path.join(data, "settings.json")
        json.dump(settings, open(path, "w", encoding="utf-8"), ensure_ascii=False)
        seed_finished_guide(data)
        game = Game(["--headless", "--data-dir", data, "--settings", path])
        try:
            wait_for(game, "the main scene",
                     lambda: find(game, {"ref": "DiamondPanel.diamondText"}) is not None)
            # Two eggs bought with the quick-buy button, merged into a new level. Short of coins
            # the button offers a video instead: that one is skipped, and the board earns a while.
            def eggs():
                return len([i for i in range(12) if level(game, i) == 1])

            # The stations show their template's "LV1" until the board fills them in at its first
            # update, which may come a frame after the panels are there.
            wait_for(game, "the board", lambda: eggs() < 12)

            for _ in range(20):
                before = eggs()
                if before >= 2:
                    break
                game.ok(cmd="tap", target={"ref": "QuickBuyButton"})
                # A bought egg lands at once; a video offer shows when the ad network answers from
                # its own thread, which on a loaded machine takes more than a few frames. A video
                # that showed up during the drag below would take its drop.
                deadline = time.monotonic() + 3
                while time.monotonic() < deadline and eggs() == before and \
                        not find(game, {"path": "AdVideo/Close"}):
                    game.ok(cmd="frames", count=2)
                if find(game, {"path": "AdVideo/Close"}):
                    game.ok(cmd="tap", target={"path": "AdVideo/Close"})
                    game.ok(cmd="frames", count=3)
                    game.ok(cmd="advance", seconds=10)
            filled = [i for i in range(12) if level(game, i) == 1]
            assert len(filled) >= 2, filled
            game.ok(cmd="drag", **{"from": {"ref": "MergeContent.mergeItemStations[%d]" % filled[0]},
                                   "to": {"ref": "MergeContent.mergeItemStations[%d]" % filled[1]},
                                   "steps": 8})
            game.ok(cmd="frames", count=40)  # the level-up animation
            assert level(game, filled[1]) == 2, [level(game, i) for i in range(12)]
            assert find(game, {"ref": "NewLevelItemDialog.closeBtn"}), "the new-level dialog"
            game.ok(cmd="key", key="escape")
            game.ok(cmd="frames", count=30)

            # The speed-up offer: its video button lights up once a video has loaded.
            game.ok(cmd="tap", target={"ref": "SpeedUpButton"})
            game.ok(cmd="frames", count=5)
            wait_for(game, "a loaded video",
                     lambda: find(game, {"ref": "SpeedUpDialog.videoBtn"})["interactable"])
            game.ok(cmd="tap", target={"ref": "SpeedUpDialog.videoBtn"})
            wait_for(game, "the video overlay", lambda: find(game, {"path": "AdVideo/Close"}))
            assert find(game, {"path": "AdVideo/Close/Label"})["text"] == "跳过"
            game.ok(cmd="advance", seconds=6.5)
            assert find(game, {"path": "AdVideo/Close/Label"})["text"] == "关闭"
            game.ok(cmd="tap", target={"path": "AdVideo/Close"})
            wait_for(game, "the speed-up",
                     lambda: (find(game, {"ref": "SpeedUpButton.leftTimeText"}) or {}).get("text")
                     not in (None, "", "0"))
            assert find(game, {"path": "AdVideo"}) is None
            # The reports travel in real time.
            wait_for(game, "the speed-up video's worth on the server", lambda: any(
                p == "/api/ad_worth" and f["type"] == "4" for p, f in stored_posts(data)))
            code, err = game.quit()
            assert code == 0, (code, err[-2000:])
        finally:
            game.kill()

        reports = os.path.join(data, "reports")
        umeng = [(l["args"][0], l["args"][1] if len(l["args"]) > 1 else None)
                 for l in lines(os.path.join(reports, "umeng.jsonl")) if l["method"] != "init"]
        names = [n for n, _ in umeng]
        order = [names.index(n) for n in ("mergelevel", "speedup_open", "speedup_ad")]
        assert order == sorted(order), names
        assert dict(umeng)["mergelevel"] == {"egglevel": "2"}, umeng
        rangers = [l for l in lines(os.path.join(reports, "rangers.jsonl"))]
        assert rangers[0]["method"] == "Init" and rangers[0]["args"][1:3] == ["214365", "plumtoria"]
        assert any(l["method"] == "LogEventDic" and l["args"] == ["mergelevel", '{"egglevel":"2"}']
                   for l in rangers), rangers
        bugly = lines(os.path.join(reports, "bugly.jsonl"))
        assert bugly and bugly[0]["method"] == "init", bugly

        posts = stored_posts(data)
        paths = [p for p, _ in posts]
        # The login report leaves once the device report has its answer: the server stores the
        # device report first.
        assert paths[:2] == ["/api/device", "/api/login"], paths
        worth = [f for p, f in posts if p == "/api/ad_worth" and f["type"] == "4"]
        assert len(worth) == 1, posts
        assert worth[0]["ad_source"] == "bytedance_reward"
        assert worth[0]["network_id"] == settings["ads"]["reward"], worth
        login = next(f for p, f in posts if p == "/api/login")
        assert login["user_id"].isdigit(), login
    print("ads and reports: ok")


if __name__ == "__main__":
    main()
