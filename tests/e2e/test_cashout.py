"""Cashing out from the player's taps to the operator's command line and back: the account button
opens the account page, WeChat is bound through the authorisation window, the operator grants
coupons while the game runs, a restart keeps the binding and shows them, a WeChat rule is
applied for, the operator pays it while the game runs, and the history shows it finished with
both times. The next day an Alipay rule goes through the account form and the operator rejects
it: the history shows it failed and the coupons come back. Then, with the server answering
another region, the same game hides its cash-out entries."""
import datetime
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eggidle_e2e import (  # noqa: E402
    ASSETS, Game, find, game_binary, limit_run, seed_finished_guide, text_of, wait_for)

NICKNAME = "蛋蛋玩家"  # the local server's test WeChat user
# A day after the machine's: the game's daily withdrawal and the server's day both start anew.
TOMORROW = (datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=1)).strftime(
    "%Y-%m-%dT%H:%M:%SZ")


def operator(data, *args):
    """eggidle-server's operator command on the embedded server's store: (exit status, output)."""
    server = os.path.join(os.path.dirname(game_binary()), "eggidle-server")
    run = subprocess.run([server] + list(args) + ["--db", os.path.join(data, "server.db")],
                         capture_output=True, text=True, timeout=60)
    return run.returncode, run.stdout + run.stderr


def only_account(data):
    """The one account of a fresh store (the operator reads it as any SQLite file)."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(data, "server.db"), uri=True)
    try:
        rows = db.execute("SELECT user_id FROM accounts").fetchall()
    finally:
        db.close()
    assert len(rows) == 1, rows
    return rows[0][0]


def open_account_page(game, away=False):
    wait_for(game, "the main scene", lambda: find(game, {"ref": "DiamondPanel.diamondText"}))
    # The IP-information answer puts the device in the cash-out region: the badge shows.
    wait_for(game, "the cash-out badge", lambda: find(game, {"ref": "DiamondPanel.goRepay"}))
    if away:  # a day later the offline reward comes first, then the day's tasks
        for dialog in ("OutlineRewardDialog", "TaskDialog"):
            close = {"ref": dialog + ".closeBtn"}
            wait_for(game, "the " + dialog, lambda: find(game, close))
            game.ok(cmd="tap", target=close)
            wait_for(game, dialog + " closed", lambda: find(game, close) is None)
    game.ok(cmd="tap", target={"ref": "DiamondPanel"})
    wait_for(game, "the account page", lambda: find(game, {"ref": "UserAccountDialog.withDrawBtn"}))


def open_withdrawal(game):
    game.ok(cmd="tap", target={"ref": "UserAccountDialog.withDrawBtn"})
    wait_for(game, "the rules", lambda: rule_items(game))


def rule_items(game):
    """{yuan text: (x, y) of its card} for the rule cards shown."""
    items, card = {}, None
    for o in game.dump():
        if "CashRuleItem" in o.get("components", []):
            card = o
        elif card and o["path"] == card["path"] + "/RmbText":
            x, y, w, h = card["rect"]
            items[o.get("text")] = (x + w / 2, y + h / 2)
    return items


def open_finished_history(game):
    """From the withdrawal page: the history, on its finished tab."""
    game.ok(cmd="tap", target={"ref": "WithDrawDialog.historyBtn"})
    wait_for(game, "the history tabs",
             lambda: find(game, {"ref": "WithDrawHistoryDialog.withDrawDoneBtn"}))
    game.ok(cmd="tap", target={"ref": "WithDrawHistoryDialog.withDrawDoneBtn"})


def history_rows(game):
    """The status, application and payment texts of the history rows shown."""
    rows, row = [], None
    for o in game.dump():
        if "WithDrawHistoryItem" in o.get("components", []):
            row = {}
            rows.append(row)
        elif row is not None:
            for part in ("StatusText", "CreatTimeText", "DoneTimeText"):
                if o["path"].endswith("/" + part):
                    row[part] = o.get("text") or ""
    return rows


def bind_wechat(game):
    game.ok(cmd="tap", target={"ref": "WithDrawDialog.wxBindBtn"})
    wait_for(game, "the authorisation window",
             lambda: find(game, {"path": "WeChatAuthWindow/Card/Allow"}))
    game.ok(cmd="tap", target={"path": "WeChatAuthWindow/Card/Allow"})
    wait_for(game, "the bound nickname",
             lambda: text_of(game, "WithDrawDialog.wxNameText") == NICKNAME)
    assert text_of(game, "WithDrawDialog.wxBindBtnText") == "已绑定微信账号"


def main():
    limit_run(300, "the cash-out run")
    with tempfile.TemporaryDirectory() as data:
        seed_finished_guide(data)

        # First start: bind WeChat; the operator grants coupons while the game runs.
        game = Game(["--headless", "--data-dir", data])
        try:
            open_account_page(game)
            assert text_of(game, "UserAccountDialog.redEnvelopeText") == "0"
            open_withdrawal(game)
            bind_wechat(game)
            user = only_account(data)
            code, out = operator(data, "grant-coupons", str(user), "125000")
            assert code == 0 and "125000" in out, out
            game.ok(cmd="advance", seconds=2)
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()

        # Second start: the binding is kept (no authorisation asked), the login brings the
        # granted coupons; a 1 yuan WeChat rule is applied for.
        game = Game(["--headless", "--data-dir", data])
        try:
            open_account_page(game)
            wait_for(game, "the kept nickname",
                     lambda: text_of(game, "UserAccountDialog.nameText") == NICKNAME)
            assert text_of(game, "UserAccountDialog.redEnvelopeText") == "125000"
            assert text_of(game, "UserAccountDialog.moneyText") == "12.5"
            open_withdrawal(game)
            wait_for(game, "the withdrawal page showing the kept binding",
                     lambda: text_of(game, "WithDrawDialog.wxNameText") == NICKNAME, 10)
            assert text_of(game, "WithDrawDialog.wxBindBtnText") == "已绑定微信"
            x, y = rule_items(game)["1元"]
            game.ok(cmd="tap", target={"x": x, "y": y})
            game.ok(cmd="tap", target={"ref": "WithDrawDialog.withDrawBtn"})
            wait_for(game, "the coupons taken",
                     lambda: text_of(game, "WithDrawDialog.currentRedEnvolopeText") == "115000")

            code, out = operator(data, "applications")
            lines = [l for l in out.splitlines()[1:] if l.strip()]
            assert code == 0 and len(lines) == 1, out
            fields = lines[0].split()
            app_id = fields[0]
            assert fields[1] == str(user) and "WeChat" in fields and "applied" in fields, out

            # In progress in the history until the operator pays; the open history follows.
            game.ok(cmd="tap", target={"ref": "WithDrawDialog.historyBtn"})
            wait_for(game, "the history", lambda: history_rows(game))
            row = history_rows(game)[0]
            assert row["StatusText"] == "兑换1元红包 兑换中", row
            assert row["CreatTimeText"].startswith("申请时间: ") and not row["DoneTimeText"], row

            code, out = operator(data, "pay", app_id)
            assert code == 0, out
            code, out = operator(data, "pay", app_id)
            assert code == 1 and "paid already" in out, out

            # Within half a minute the in-progress tab has nothing left, and says so.
            game.ok(cmd="advance", seconds=31)
            wait_for(game, "the in-progress tab emptied", lambda: not history_rows(game))
            assert text_of(game, "WithDrawHistoryDialog.emptyText") == "还没有兑换中的申请"
            game.ok(cmd="tap", target={"ref": "WithDrawHistoryDialog.withDrawDoneBtn"})
            row = wait_for(game, "the finished application",
                           lambda: [r for r in history_rows(game)
                                    if r.get("StatusText") == "兑换1元红包 兑换成功"])[0]
            assert row["CreatTimeText"].startswith("申请时间: 20"), row
            assert row["DoneTimeText"].startswith("打款时间: 20"), row
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()

        # The next day: 10 yuan by Alipay through the account form; the operator rejects it.
        game = Game(["--headless", "--data-dir", data, "--clock", TOMORROW])
        try:
            open_account_page(game, away=True)
            open_withdrawal(game)
            game.ok(cmd="tap", target={"ref": "WithDrawDialog.toggleAliPay"})
            game.ok(cmd="frames", count=5)
            x, y = rule_items(game)["10元"]
            game.ok(cmd="tap", target={"x": x, "y": y})
            game.ok(cmd="tap", target={"ref": "WithDrawDialog.withDrawBtn"})
            wait_for(game, "the account form",
                     lambda: find(game, {"ref": "WithDrawAccountDialog.aliPayNameInptf"}))
            for field, text in (("aliPayNameInptf", "张三"),
                                ("aliPayPhoneNumInptf", "zhang@example.cn"),
                                ("aliPayPhoneNumInptf2", "zhang@example.cn")):
                game.ok(cmd="type", text=text, target={"ref": "WithDrawAccountDialog." + field})
            game.ok(cmd="tap", target={"ref": "WithDrawAccountDialog.commitBtn"})
            wait_for(game, "the coupons taken",
                     lambda: text_of(game, "WithDrawDialog.currentRedEnvolopeText") == "15000")
            assert find(game, {"ref": "WithDrawAccountDialog.commitBtn"}) is None, "form closed"

            code, out = operator(data, "applications")
            alipay = [l.split() for l in out.splitlines() if "Alipay" in l]
            assert code == 0 and len(alipay) == 1 and "z***@example.cn" in out, out
            code, out = operator(data, "reject", alipay[0][0])
            assert code == 0 and "100000 coupons back" in out, out
            code, out = operator(data, "pay", alipay[0][0])
            assert code == 1 and "rejected already" in out, out

            open_finished_history(game)
            rows = wait_for(game, "the finished applications",
                            lambda: len(history_rows(game)) == 2 and history_rows(game))
            assert rows[0]["StatusText"] == "兑换10元红包 兑换失败", rows  # newest first
            assert rows[0]["CreatTimeText"].startswith("申请时间: ") and not rows[0]["DoneTimeText"]
            assert rows[1]["StatusText"] == "兑换1元红包 兑换成功", rows
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()

        # Outside the region: the stored flag said inside; the server's answer turns it off.
        settings = json.load(open(os.path.join(ASSETS, "settings.json"), encoding="utf-8"))
        settings["localServer"]["countryCode"] = "US"
        path = os.path.join(data, "settings-us.json")
        json.dump(settings, open(path, "w", encoding="utf-8"), ensure_ascii=False)
        game = Game(["--headless", "--data-dir", data, "--settings", path, "--clock", TOMORROW])
        try:
            wait_for(game, "the main scene",
                     lambda: find(game, {"ref": "DiamondPanel.diamondText"}))
            # The login's balance has the rejected coupons back.
            wait_for(game, "the coupons given back",
                     lambda: text_of(game, "DiamondPanel.redEnvelopeText") == "115000")
            wait_for(game, "the cash-out badge hidden",
                     lambda: find(game, {"ref": "DiamondPanel.goRepay"}) is None)
            game.ok(cmd="tap", target={"ref": "DiamondPanel"})
            game.ok(cmd="frames", count=30)
            assert find(game, {"ref": "UserAccountDialog.withDrawBtn"}) is None
            code, _ = game.quit()
            assert code == 0, code
        finally:
            game.kill()
    print("ok")


if __name__ == "__main__":
    main()
