#!/usr/bin/env python3
"""Writes the withdrawal dialogs' templates under assets/Dialog/.

WithDrawDialog (the rules by payout channel, the WeChat binding, the coupons; its rule item is a
node of its own template, under "cashRuleItemPrefab") and WithDrawAccountDialog (the payee form
of a channel). Every field the game's code names is bound under that name. Run
`python3 tools/scenes/make_withdraw_dialogs.py` after editing (`--out DIR` writes elsewhere);
tools/check_generated.sh checks that the committed templates are what it makes.

Positions use the helpers of the main scene: `place` is the top-left corner and size inside the
parent (y down), `centred` the centre's offset from the parent's centre (y up).
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_dialogs import (BROWN, DIALOG_ORDER, LABEL_OUTLINE, button, close_button, dialog,  # noqa: E402
                          row_rect, title)
from make_main_scene import UI, centred, image, node, outline, place, ref, stretch, text  # noqa: E402

# The account form opens above the withdrawal dialog that opened it.
ACCOUNT_ORDER = DIALOG_ORDER + 2
RED = "#B8280F"
SOFT = "#7A5A3A"        # secondary texts on the cream card
INK = "#4A3020"         # typed text
HINT = "#7D6A55"        # placeholders


def label(name, rect, value, size, color=BROWN, align="MiddleLeft", bold=False, fit=None):
    return node(name, rect, [text(value, size, color=color, align=align, bold=bold, fit=fit,
                                  wrap=False)])


# ---- the withdrawal dialog ----------------------------------------------------------------------

ITEM_W, ITEM_H = 600, 92


def rule_item():
    """One rule: a card that lights up while chosen, its yuan at the left, its coupons at the
    right, the new-user tag between."""
    return node(
        "CashRuleItem", row_rect(ITEM_W, ITEM_H),
        [image(UI + "cash_rule_off", sliced=True),
         {"type": "LayoutElement", "preferredWidth": ITEM_W, "preferredHeight": ITEM_H},
         {"type": "Toggle", "isOn": False, "graphic": ref("Checkmark")},
         {"type": "CashRuleItem",
          "toggle": ref("", "Toggle"),
          "newUserLimitImg": ref("NewUserLimitImg", "Image"),
          "rmbText": ref("RmbText", "Text"),
          "needText": ref("NeedText", "Text")}],
        [node("Checkmark", stretch(), [image(UI + "cash_rule_on", sliced=True, raycast=False)],
              active=False),
         label("RmbText", place(28, 0, 170, ITEM_H), "0元", 40, color=RED, bold=True, fit=26),
         node("NewUserLimitImg", place(196, 26, 124, 40),
              [image(UI + "cash_tag_newuser", sliced=True, raycast=False)],
              [node("Label", place(8, 0, 108, 40),
                    [text("新人专享", 22, wrap=False), outline("#8A1F1FE6", 2.0)])],
              active=False),
         label("NeedText", place(330, 0, 246, ITEM_H), "兑换0红包券", 26, align="MiddleRight",
               fit=18)])


def channel_toggle(name, x, icon, value, on):
    return node(
        name, place(x, 0, 290, 96),
        [image(UI + "cash_rule_off", sliced=True),
         {"type": "Toggle", "isOn": on, "graphic": ref(f"Content/Channels/{name}/Checkmark"),
          "group": ref("Content/Channels", "ToggleGroup")}],
        [node("Checkmark", stretch(), [image(UI + "cash_rule_on", sliced=True, raycast=False)],
              active=on),
         node("Icon", place(44, 16, 60, 60), [image(UI + icon, raycast=False)]),
         label("Label", place(118, 0, 150, 92), value, 32, bold=True)])


def rule_group(name, active):
    """The rules of one channel, one under the other; the group keeps one chosen at a time."""
    return node(name, row_rect(ITEM_W, 0),
                [{"type": "ToggleGroup", "allowSwitchOff": False},
                 {"type": "VerticalLayoutGroup", "spacing": 12, "childAlignment": "UpperCenter",
                  "childControlWidth": False, "childControlHeight": False,
                  "childForceExpandWidth": False, "childForceExpandHeight": False},
                 {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                active=active)


def withdraw_dialog():
    w, h = 660, 1120
    coupons = node(
        "Coupons", place(30, 70, 600, 120), [image(UI + "panel_cell", sliced=True, raycast=False)],
        [node("Icon", place(20, 18, 84, 84), [image(UI + "icon_coupon_big", raycast=False)]),
         label("Label", place(116, 16, 280, 36), "我的红包券", 26),
         label("CurrentRedEnvolopeText", place(116, 52, 290, 54), "0", 42, color=RED, bold=True,
               fit=26),
         button("HistoryBtn", place(420, 30, 160, 62), "btn_blue", "提现记录", 26)])
    wechat = node(
        "WeChat", place(30, 206, 600, 120), [image(UI + "panel_cell", sliced=True, raycast=False)],
        [node("Head", place(18, 14, 92, 92), [image(UI + "cash_head_default", raycast=False)],
              [node("WxHeadImage", {"stretch": True, "sizeDelta": [-8, -8]},
                    [{"type": "RawImage", "raycastTarget": False}], active=False)]),
         label("WxNameText", place(124, 18, 246, 42), "未绑定微信", 28, bold=True, fit=18),
         label("Hint", place(124, 62, 246, 36), "微信提现需先绑定微信", 22, color=SOFT),
         # Wide enough for "已绑定微信账号" at its full size.
         node("WxBindBtn", place(378, 28, 206, 64),
              [image(UI + "btn_green", sliced=True),
               {"type": "Button", "disabledSprite": UI + "btn_grey",
                "colors": {"disabled": "#FFFFFF"}}],
              [node("Label", place(8, 0, 190, 58),
                    [text("绑定微信", 24, fit=16, wrap=False),
                     outline(LABEL_OUTLINE, 2.0)])])])
    channels = node(
        "Channels", place(30, 388, 600, 96), [{"type": "ToggleGroup", "allowSwitchOff": False}],
        [channel_toggle("ToggleWeChat", 0, "cash_icon_wechat", "微信", True),
         channel_toggle("ToggleAliPay", 310, "cash_icon_alipay", "支付宝", False)])
    rules = node(
        "Panel3_2", place(30, 546, 600, 330),
        [{"type": "VerticalLayoutGroup", "spacing": 0, "childAlignment": "UpperCenter",
          "childControlWidth": False, "childControlHeight": False,
          "childForceExpandWidth": False, "childForceExpandHeight": False}],
        [rule_group("CashRuleGroupWeChat", True), rule_group("CashRuleGroupAliPay", False)])
    return dialog(
        "WithDrawDialog",
        {"type": "WithDrawDialog", "destroyOnClose": True, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "currentRedEnvolopeText": ref("Content/Coupons/CurrentRedEnvolopeText", "Text"),
         "historyBtn": ref("Content/Coupons/HistoryBtn", "Button"),
         "toggleWeChat": ref("Content/Channels/ToggleWeChat", "Toggle"),
         "toggleAliPay": ref("Content/Channels/ToggleAliPay", "Toggle"),
         "wxHeadImage": ref("Content/WeChat/Head/WxHeadImage", "RawImage"),
         "wxNameText": ref("Content/WeChat/WxNameText", "Text"),
         "wxBindBtn": ref("Content/WeChat/WxBindBtn", "Button"),
         "wxBindBtnText": ref("Content/WeChat/WxBindBtn/Label", "Text"),
         "wxBindHint": ref("Content/WeChat/Hint"),
         "panel3_2": ref("Content/Panel3_2", "RectTransform"),
         "cashRuleGroupWeChat": ref("Content/Panel3_2/CashRuleGroupWeChat", "ToggleGroup"),
         "cashRuleGroupAliPay": ref("Content/Panel3_2/CashRuleGroupAliPay", "ToggleGroup"),
         "cashRuleItemPrefab": rule_item(),
         "withDrawBtn": ref("Content/WithDrawBtn", "Button")},
        centred(0, -10, w, h),
        [title("红包提现", w), coupons, wechat,
         label("ChannelTitle", place(34, 342, 592, 40), "选择提现方式", 28, bold=True),
         channels,
         label("AmountTitle", place(34, 500, 592, 40), "选择提现金额", 28, bold=True),
         rules,
         button("WithDrawBtn", place(130, 900, 400, 100), "btn_yellow", "立即提现", 36),
         node("Tip", place(40, 1018, 580, 64),
              [text("每天可提现1次，提交后等待审核，审核通过即到账", 22, color=SOFT)]),
         close_button("Content", w - 54, -14)])


# ---- the account form ---------------------------------------------------------------------------

FIELD_W, FIELD_H = 560, 72


def input_field(name, y, path, placeholder, content="Standard", limit=20):
    """A one-line entry on the form's well: typed text over a grey placeholder."""
    return node(
        name, place(0, y, FIELD_W, FIELD_H),
        [image(UI + "cash_input", sliced=True),
         {"type": "InputField", "textComponent": ref(f"{path}/{name}/Text", "Text"),
          "placeholder": ref(f"{path}/{name}/Placeholder"), "contentType": content,
          "characterLimit": limit}],
        [label("Placeholder", place(20, 0, FIELD_W - 40, FIELD_H), placeholder, 26, color=HINT),
         label("Text", place(20, 0, FIELD_W - 40, FIELD_H), "", 28, color=INK)])


def form(name, rows, active):
    """Three labelled entries: the name, the account, the account again."""
    path = f"Content/{name}"
    children = []
    for i, (field, caption, placeholder, content, limit) in enumerate(rows):
        y = i * 124
        children.append(label(field + "Label", place(4, y, FIELD_W, 36), caption, 24, bold=True))
        children.append(input_field(field, y + 40, path, placeholder, content, limit))
    return node(name, place(30, 196, FIELD_W, 360), [], children, active=active)


def account_dialog():
    w, h = 620, 770
    wechat = form("WeChatPanel", [
        ("WeChatNameInptf", "真实姓名", "请输入微信实名认证的姓名", "Standard", 20),
        ("WeChatPhoneNumInptf", "手机号", "请输入手机号", "DigitsOnly", 11),
        ("WeChatPhoneNumInptf2", "确认手机号", "请再次输入手机号", "DigitsOnly", 11)], True)
    alipay = form("AliPayPanel", [
        ("AliPayNameInptf", "真实姓名", "请输入支付宝实名认证的姓名", "Standard", 20),
        ("AliPayPhoneNumInptf", "支付宝账号", "请输入手机号或邮箱", "Standard", 50),
        ("AliPayPhoneNumInptf2", "确认账号", "请再次输入支付宝账号", "Standard", 50)], False)
    forms = "Content/{}/{}"
    return dialog(
        "WithDrawAccountDialog",
        {"type": "WithDrawAccountDialog", "destroyOnClose": True, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "moneyText": ref("Content/Amount/MoneyText", "Text"),
         "weChatPanel": ref("Content/WeChatPanel"),
         "weChatImg": ref("Content/Amount/WeChatImg"),
         "weChatNameInptf": ref(forms.format("WeChatPanel", "WeChatNameInptf"), "InputField"),
         "weChatPhoneNumInptf": ref(forms.format("WeChatPanel", "WeChatPhoneNumInptf"),
                                    "InputField"),
         "weChatPhoneNumInptf2": ref(forms.format("WeChatPanel", "WeChatPhoneNumInptf2"),
                                     "InputField"),
         "aliPayPanel": ref("Content/AliPayPanel"),
         "aliPayImg": ref("Content/Amount/AliPayImg"),
         "aliPayNameInptf": ref(forms.format("AliPayPanel", "AliPayNameInptf"), "InputField"),
         "aliPayPhoneNumInptf": ref(forms.format("AliPayPanel", "AliPayPhoneNumInptf"),
                                    "InputField"),
         "aliPayPhoneNumInptf2": ref(forms.format("AliPayPanel", "AliPayPhoneNumInptf2"),
                                     "InputField"),
         "commitBtn": ref("Content/CommitBtn", "Button")},
        centred(0, 20, w, h),
        [title("提现账户", w),
         node("Amount", place(30, 66, 560, 116), [image(UI + "panel_cell", sliced=True,
                                                        raycast=False)],
              [node("WeChatImg", place(24, 22, 72, 72), [image(UI + "cash_icon_wechat",
                                                               raycast=False)]),
               node("AliPayImg", place(24, 22, 72, 72), [image(UI + "cash_icon_alipay",
                                                               raycast=False)], active=False),
               label("Caption", place(112, 14, 200, 36), "提现金额", 24, color=SOFT),
               label("MoneyText", place(112, 46, 420, 62), "￥0", 48, color=RED, bold=True)]),
         wechat, alipay,
         node("Tip", place(30, 566, 560, 44),
              [text("请确保信息真实有效，否则将无法到账", 22, color=SOFT)]),
         button("CommitBtn", place(110, 630, 400, 100), "btn_yellow", "确认提现", 36),
         close_button("Content", w - 54, -14)],
        order=ACCOUNT_ORDER)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description="Writes the withdrawal dialogs' templates.")
    parser.add_argument("--out", default=os.path.join(root, "assets", "Dialog"),
                        help="folder for the templates (default: assets/Dialog)")
    out_dir = parser.parse_args().out
    os.makedirs(out_dir, exist_ok=True)
    outputs = {"WithDrawDialog": withdraw_dialog(), "WithDrawAccountDialog": account_dialog()}
    for name, tree in outputs.items():
        path = os.path.join(out_dir, name + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(path)


if __name__ == "__main__":
    main()
