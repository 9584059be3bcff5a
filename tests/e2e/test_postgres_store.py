"""The game against two server processes on one PostgreSQL database, as an operator with many
players runs it: the cash protocol and the remote configuration on one process, network time,
WeChat's OAuth and analytics on the other. A new player boots, plays the first-run guide (buy,
merge, the free smash that the server pays in coupons), buys the speed-up with diamonds and binds
WeChat (the code issued by one process, the binding made on the other); the operator grants
coupons from the command line on the same database, the restarted game shows them, applies for
1 yuan, and the operator's payment shows in its history.

The database is a fresh one in the run's throw-away cluster (eggidle_e2e.PgCluster)."""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import (ASSETS, Game, PgCluster, free_port, game_binary, limit_run,  # noqa: E402
                         psql, wait_for, wait_listening)
from test_cashout import (NICKNAME, bind_wechat, find, history_rows, open_account_page,  # noqa: E402
                          open_finished_history, open_withdrawal, rule_items, text_of)
from test_rewards import play_guide  # noqa: E402

def start_server(server_bin, port, store, settings, data):
    proc = subprocess.Popen([server_bin, "--port", str(port), "--db", store, "--settings",
                             settings, "--pool", "4"], cwd=data,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(port, "the server on PostgreSQL", proc)
    return proc


def main():
    limit_run(300, "the run against PostgreSQL")
    cluster = PgCluster()
    servers = []
    try:
        store = cluster.database("e2e_%d" % os.getpid())
        server_bin = os.path.join(os.path.dirname(game_binary()), "eggidle-server")

        def operator(*args):
            run = subprocess.run([server_bin] + list(args) + ["--db", store],
                                 capture_output=True, text=True, timeout=60)
            return run.returncode, run.stdout + run.stderr

        with tempfile.TemporaryDirectory() as data:
            cash, rest = free_port(), free_port()
            settings = json.load(open(os.path.join(ASSETS, "settings.json"), encoding="utf-8"))
            settings["localServer"]["embedded"] = False
            cash_base, rest_base = "http://127.0.0.1:%d" % cash, "http://127.0.0.1:%d" % rest
            settings["cash"].update({"url": cash_base + "/api", "s3": cash_base + "/s3/config.json"})
            settings["time"]["webTimeUrl"] = rest_base + "/"
            settings["wechat"]["apiBase"] = rest_base
            settings["analytics"]["domain"] = rest_base
            path = os.path.join(data, "settings.json")
            json.dump(settings, open(path, "w", encoding="utf-8"), ensure_ascii=False)
            # Migrated once by hand, as an operator does before starting the processes.
            code, out = operator("migrate")
            assert code == 0 and "migrated from schema version 0" in out, out
            servers.append(start_server(server_bin, cash, store, path, data))
            servers.append(start_server(server_bin, rest, store, path, data))

            # A new player: boot, the guide (a bought egg, a merge, the free smash's coupons).
            game = Game(["--headless", "--data-dir", data, "--settings", path])
            try:
                game.ok(cmd="frames", count=5)
                won = play_guide(game)
                assert won > 0
                users = psql(store, "SELECT user_id || ' ' || chips FROM accounts")
                user, chips = users.split()
                assert chips == str(won), (users, won)

                # The speed-up bought with diamonds: the server takes them.
                wait_for(game, "the server's diamonds",
                         lambda: text_of(game, "DiamondPanel.diamondText") == "500")
                game.ok(cmd="tap", target={"ref": "SpeedUpButton"})
                game.ok(cmd="frames", count=5)
                game.ok(cmd="tap", target={"ref": "SpeedUpDialog.buyBtn"})
                wait_for(game, "the purchase",
                         lambda: text_of(game, "DiamondPanel.diamondText") == "200")
                assert psql(store, "SELECT coins FROM accounts") == "200"

                # WeChat: the authorisation on one process, the binding on the other.
                open_account_page(game)
                open_withdrawal(game)
                bind_wechat(game)
                assert psql(store, "SELECT COUNT(*) FROM wechat WHERE user_id = %s" % user) == "1"
                code, out = operator("grant-coupons", user, "10000")
                assert code == 0 and str(won + 10000) in out, out
                game.ok(cmd="advance", seconds=2)
                code, _ = game.quit()
                assert code == 0, code
            finally:
                game.kill()

            # Restarted: the login brings the granted coupons; 1 yuan by WeChat.
            game = Game(["--headless", "--data-dir", data, "--settings", path])
            try:
                open_account_page(game)
                wait_for(game, "the granted coupons",
                         lambda: text_of(game, "UserAccountDialog.redEnvelopeText") ==
                         str(won + 10000))
                open_withdrawal(game)
                wait_for(game, "the kept binding",
                         lambda: text_of(game, "WithDrawDialog.wxNameText") == NICKNAME, 10)
                x, y = rule_items(game)["1元"]
                game.ok(cmd="tap", target={"x": x, "y": y})
                game.ok(cmd="tap", target={"ref": "WithDrawDialog.withDrawBtn"})
                wait_for(game, "the coupons taken",
                         lambda: text_of(game, "WithDrawDialog.currentRedEnvolopeText") ==
                         str(won))
                code, out = operator("applications")
                lines = [line for line in out.splitlines()[1:] if line.strip()]
                assert code == 0 and len(lines) == 1 and "applied" in lines[0], out
                app_id = lines[0].split()[0]
                code, out = operator("pay", app_id)
                assert code == 0, out
                code, out = operator("pay", app_id)
                assert code == 1 and "paid already" in out, out
                open_finished_history(game)
                wait_for(game, "the paid application",
                         lambda: [r for r in history_rows(game)
                                  if r.get("StatusText") == "兑换1元红包 兑换成功"])
                assert find(game, {"ref": "DiamondPanel.diamondText"}) is not None
                code, _ = game.quit()
                assert code == 0, code
            finally:
                game.kill()
    finally:
        for proc in servers:
            proc.terminate()
            proc.wait(timeout=20)
        cluster.close()
    print("ok")


if __name__ == "__main__":
    main()
