"""The game goes online against its embedded server: a fresh start boots through the loading
screen and logs in, a diamond purchase (the speed-up) is paid on the server, and a restart two
hours later (by the clock command) pays the offline reward; the same account comes back. And with
the server on its own and stopped, the boot waits on the network-error window until it is back."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import (  # noqa: E402
    ASSETS, Game, find, free_port, game_binary, in_main, seed_finished_guide, text_of, wait_for,
    wait_listening)

START = "2026-12-17T10:00:00+08:00"


def account(game):
    stored = game.ok(cmd="prefs", key="UserInfo")["value"]
    return json.loads(stored)


def server_stopped_then_back():
    """With the server on its own and not running, the boot stops on the network-error window;
    once the server is up, retry gets in."""
    port = free_port()
    base = "http://127.0.0.1:%d" % port
    with tempfile.TemporaryDirectory() as data:
        settings = json.load(open(os.path.join(ASSETS, "settings.json"), encoding="utf-8"))
        settings["localServer"]["embedded"] = False
        settings["cash"].update({"url": base + "/api", "s3": base + "/s3/config.json"})
        settings["time"]["webTimeUrl"] = base + "/"
        path = os.path.join(data, "settings.json")
        json.dump(settings, open(path, "w", encoding="utf-8"), ensure_ascii=False)
        seed_finished_guide(data)
        game = Game(["--headless", "--data-dir", data, "--settings", path])
        server = None
        try:
            wait_for(game, "the network-error window",
                     lambda: find(game, {"ref": "NetworkErrorDialog.retryBtn"}) is not None)
            assert not in_main(game)
            server_bin = os.path.join(os.path.dirname(game_binary()), "eggidle-server")
            server = subprocess.Popen([server_bin, "--port", str(port), "--db",
                                       os.path.join(data, "alone.db"), "--settings", path],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_listening(port, "the server", server, seconds=20)
            game.ok(cmd="tap", target={"ref": "NetworkErrorDialog.retryBtn"})
            wait_for(game, "the main scene after retry", lambda: in_main(game))
            wait_for(game, "the server's diamonds",
                     lambda: text_of(game, "DiamondPanel.diamondText") == "500")
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()
            if server:
                server.terminate()
                server.wait(timeout=10)


def main():
    server_stopped_then_back()
    with tempfile.TemporaryDirectory() as data:
        seed_finished_guide(data)
        game = Game(["--headless", "--data-dir", data, "--clock", START])
        try:
            # Splash, then the loading screen, then the main scene, logged in.
            wait_for(game, "the main scene", lambda: in_main(game))
            diamonds = wait_for(game, "the server's diamonds",
                                lambda: text_of(game, "DiamondPanel.diamondText") not in
                                (None, "", "0") and text_of(game, "DiamondPanel.diamondText"))
            assert diamonds == "500", diamonds

            # A speed-up bought with 300 diamonds: the server takes them.
            game.ok(cmd="tap", target={"ref": "SpeedUpButton"})
            game.ok(cmd="frames", count=5)
            game.ok(cmd="tap", target={"ref": "SpeedUpDialog.buyBtn"})
            wait_for(game, "the purchase", lambda: text_of(game, "DiamondPanel.diamondText") == "200")
            game.ok(cmd="advance", seconds=2)
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()

        # Two hours later: the same account, and the offline reward for the time away.
        game = Game(["--headless", "--data-dir", data, "--clock", START])
        try:
            game.ok(cmd="clock", shift=2 * 3600)
            wait_for(game, "the main scene", lambda: in_main(game))
            wait_for(game, "the offline reward",
                     lambda: find(game, {"ref": "OutlineRewardDialog.titleText"}) is not None)
            title = text_of(game, "OutlineRewardDialog.titleText")
            assert title.startswith("+") and title.endswith("铜钱"), title
            assert text_of(game, "DiamondPanel.diamondText") == "200"
            before = account(game)["coin"]
            game.ok(cmd="tap", target={"ref": "OutlineRewardDialog.closeBtn"})
            game.ok(cmd="frames", count=5)
            assert find(game, {"ref": "OutlineRewardDialog.titleText"}) is None
            game.ok(cmd="advance", seconds=61)  # the auto-save writes the wallet
            after = account(game)["coin"]
            assert after > before, (before, after)
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()
    print("ok")


if __name__ == "__main__":
    main()
