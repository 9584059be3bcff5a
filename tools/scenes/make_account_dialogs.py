#!/usr/bin/env python3
"""Writes the cash account's dialog templates under assets/Dialog/.

UserAccountDialog (the player's cash page), WithDrawHistoryDialog (the withdrawal history, with
its item's template inside it under "itemPrefab") and BindingPhoneDialog (the phone binding, with
its two agreement pages). Every field the game's code names is bound under that name. Run
`python3 tools/scenes/make_account_dialogs.py` after editing (`--out DIR` writes elsewhere);
tools/check_generated.sh checks that the committed templates are what it makes.

Positions use the helpers of the main scene: `place` is the top-left corner and size inside the
parent (y down), `centred` the centre's offset from the parent's centre (y up).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_dialogs import (BROWN, LABEL_OUTLINE, button, close_button, dialog,  # noqa: E402
                          row_rect, scroll_list, title, write_templates)
from make_main_scene import UI, H, W, centred, image, node, outline, place, ref, stretch, text  # noqa: E402

RED = "#B8280F"
DEEP_RED = "#A02008"  # on the darker well
GREY = "#6E5E4C"
WELL = "#F3DDB4"        # the pale well that lists and cards sit in
TAB_ON = "#FFFFFF"      # the tab in force keeps its colours
TAB_OFF = "#B9AC9CFF"   # the other one is dimmed


# ---- the account page ---------------------------------------------------------------------------

def user_account_dialog():
    w, h = 600, 780
    head = node("Head", place((w - 150) // 2, 70, 150, 150),
                [image(UI + "cash_head_default", raycast=False)],
                # The WeChat head picture covers the default one once it has arrived.
                [node("HeadImg", {"stretch": True, "sizeDelta": [-12, -12]},
                      [{"type": "RawImage", "raycastTarget": False}], active=False)])
    coupons = node(
        "Coupons", place(40, 300, w - 80, 200), [image(UI + "panel", sliced=True, color=WELL)],
        [node("Label", place(0, 14, w - 80, 40), [text("我的红包券", 28, color=BROWN, bold=True)]),
         node("Icon", place(70, 62, 80, 80), [image(UI + "icon_coupon_big", raycast=False)]),
         node("RedEnvelopeText", place(160, 58, w - 320, 88),
              [text("0", 56, color=DEEP_RED, align="MiddleLeft", bold=True, fit=28,
                    wrap=False)]),
         node("Money", place(0, 148, w - 80, 40), [],
              [node("Prefix", place(0, 0, (w - 80) // 2 - 56, 40),
                    [text("约合", 28, color=BROWN, align="MiddleRight")]),
               node("MoneyText", place((w - 80) // 2 - 50, 0, 100, 40),
                    [text("0", 30, color=DEEP_RED, bold=True, fit=18, wrap=False)]),
               node("Suffix", place((w - 80) // 2 + 56, 0, 80, 40),
                    [text("元", 28, color=BROWN, align="MiddleLeft")])])])
    return dialog(
        "UserAccountDialog",
        # Destroyed on close: every opening reads the binding and the balance afresh.
        {"type": "UserAccountDialog", "destroyOnClose": True, "closeByBack": True,
         "headImg": ref("Content/Head/HeadImg", "RawImage"),
         "nameText": ref("Content/NameText", "Text"),
         "userCodeText": ref("Content/UserCodeText", "Text"),
         "redEnvelopeText": ref("Content/Coupons/RedEnvelopeText", "Text"),
         "moneyText": ref("Content/Coupons/Money/MoneyText", "Text"),
         "withDrawBtn": ref("Content/WithDrawBtn", "Button")},
        centred(0, 120, w, h),
        [title("我的账户", w), head,
         node("NameText", place(40, 228, w - 80, 44),
              [text("未绑定微信", 32, color=BROWN, bold=True, fit=20, wrap=False)]),
         coupons,
         node("UserCodeText", place(40, 516, w - 80, 36),
              [text("10000红包券可兑换1元现金", 24, color=GREY)]),
         button("WithDrawBtn", place(130, 572, w - 260, 100), "btn_yellow", "去提现", 38),
         node("Hint", place(40, 690, w - 80, 40),
              [text("砸金蛋、做任务都能获得红包券", 24, color=GREY)]),
         close_button("Content", w - 54, -14)])


# ---- the history --------------------------------------------------------------------------------

ITEM_W, ITEM_H = 524, 150


def history_item():
    return node(
        "WithDrawHistoryItem", row_rect(ITEM_W, ITEM_H),
        [image(UI + "cash_history_item", sliced=True, raycast=False),
         {"type": "LayoutElement", "preferredWidth": ITEM_W, "preferredHeight": ITEM_H},
         {"type": "WithDrawHistoryItem",
          "weChatIconImg": ref("WeChatIconImg"), "aliPayIconImg": ref("AliPayIconImg"),
          "statusText": ref("StatusText", "Text"),
          "creatTimeText": ref("CreatTimeText", "Text"),
          "doneTimeText": ref("DoneTimeText", "Text")}],
        [node("WeChatIconImg", place(20, 35, 80, 80), [image(UI + "cash_icon_wechat",
                                                               raycast=False)]),
         node("AliPayIconImg", place(20, 35, 80, 80), [image(UI + "cash_icon_alipay",
                                                               raycast=False)], active=False),
         node("StatusText", place(118, 14, ITEM_W - 136, 44),
              [text("", 28, color=BROWN, align="MiddleLeft", bold=True, fit=18, wrap=False)]),
         node("CreatTimeText", place(118, 60, ITEM_W - 136, 36),
              [text("", 22, color=GREY, align="MiddleLeft", wrap=False)]),
         node("DoneTimeText", place(118, 98, ITEM_W - 136, 36),
              [text("", 22, color=GREY, align="MiddleLeft", wrap=False)])])


def tab(name, x, y, w, h, label, shown):
    face = image(UI + "cash_tab_on", sliced=True)
    if not shown:
        face["color"] = TAB_OFF
    return node(name, place(x, y, w, h), [face, {"type": "Button"}],
                [node("Label", stretch(), [text(label, 30, bold=True),
                                           outline(LABEL_OUTLINE, 2.0)])])


def history_dialog():
    w, h = 640, 1000
    tabs_w = w - 80
    return dialog(
        "WithDrawHistoryDialog",
        {"type": "WithDrawHistoryDialog", "destroyOnClose": True, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "switchBtn": ref("Content/Tabs", "Button"),
         "withDrawingBtn": ref("Content/Tabs/WithDrawingBtn", "Button"),
         "withDrawDoneBtn": ref("Content/Tabs/WithDrawDoneBtn", "Button"),
         "showColor": TAB_ON, "hideColor": TAB_OFF,
         "historyContent": ref("Content/List/Viewport/Content", "RectTransform"),
         "itemPrefab": history_item(),
         "emptyText": ref("Content/EmptyText", "Text")},
        centred(0, -20, w, h),
        [title("提现记录", w),
         # The tab strip's well: it reads as pressed while the finished tab is shown.
         node("Tabs", place(40, 80, tabs_w, 92),
              [image(UI + "panel", sliced=True, color=WELL, raycast=False),
               {"type": "Button", "interactable": True, "colors": {"disabled": "#E6D2B0"}}],
              # The in-progress tab is in force when the dialog opens.
              [tab("WithDrawingBtn", 8, 8, tabs_w // 2 - 12, 76, "兑换中", True),
               tab("WithDrawDoneBtn", tabs_w // 2 + 4, 8, tabs_w // 2 - 12, 76, "已完成", False)]),
         scroll_list("Content", "List", place(40, 190, w - 80, h - 230)),
         # What an empty tab says (the dialog writes which tab's text).
         node("EmptyText", place(40, 300, w - 80, 60),
              [text("", 28, color=BROWN)], active=False),
         close_button("Content", w - 54, -14)])


# ---- the phone binding --------------------------------------------------------------------------

def input_field(name, rect, hint, limit):
    return node(
        name, rect,
        [image(UI + "cash_input", sliced=True),
         {"type": "InputField", "textComponent": ref(f"Content/{name}/Text", "Text"),
          "placeholder": ref(f"Content/{name}/Placeholder"), "contentType": "DigitsOnly",
          "characterLimit": limit}],
        [node("Placeholder", {"stretch": True, "sizeDelta": [-40, 0]},
              [text(hint, 28, color=GREY, align="MiddleLeft")]),
         node("Text", {"stretch": True, "sizeDelta": [-40, 0]},
              [text("", 30, color=BROWN, align="MiddleLeft", wrap=False)])])


def link(name, rect, label, page):
    """An agreement button: its click shows the agreement's page."""
    return node(name, rect,
                [image(color="#00000000"), {"type": "Button"},
                 {"type": "PageButton", "page": ref(f"Content/{page}"), "show": True}],
                [node("Label", stretch(), [text(label, 22, color="#1A5FB0", bold=True,
                                                 wrap=False)])])


AGREEMENTS = {
    "UserAgreementPage": ("用户协议", [
        "1. 红包券是游戏内的奖励，可在提现页按提现规则兑换现金。",
        "2. 每个账号每天可提交一次提现申请，审核通过后打款到您绑定的微信或支付宝账户。",
        "3. 以作弊等不正当方式获得的红包券，我们有权不予兑换。",
        "4. 提现规则与额度以提现页显示为准。"]),
    "PrivacyAgreementPage": ("隐私协议", [
        "1. 绑定手机号仅用于验证您的身份与提现账户，不会向第三方出售。",
        "2. 验证码只发送到您填写的号码，请勿告诉他人。",
        "3. 您的微信昵称与头像仅在游戏内显示。",
        "4. 您可以随时联系客服解除绑定。"]),
}


def agreement_page(name, w, h):
    heading, lines = AGREEMENTS[name]
    return node(
        # Over the whole screen (and more, for taller screens), centred on it: the card is
        # placed 60 above the centre.
        name, {"stretch": True, "sizeDelta": [W - w + 400, H - h + 800],
               "anchoredPosition": [0, -60]},
        [image(color="#000000AA")],
        [node("Panel", centred(0, 0, w - 20, h - 40), [image(UI + "dialog_frame", sliced=True)],
              [node("Heading", place(20, 24, w - 60, 50),
                    [text(heading, 34, color=BROWN, bold=True)]),
               node("Body", place(36, 90, w - 92, h - 260),
                    [text("\n".join(lines), 26, color=BROWN, align="UpperLeft",
                          ) | {"lineSpacing": 1.3}]),
               node("OkBtn", place((w - 20 - 240) // 2, h - 160, 240, 84),
                    [image(UI + "btn_green", sliced=True), {"type": "Button"},
                     {"type": "PageButton", "page": ref(f"Content/{name}"), "show": False}],
                    [node("Label", stretch(), [text("知道了", 32, bold=True),
                                               outline(LABEL_OUTLINE, 2.0)])])])],
        active=False)


def binding_phone_dialog():
    w, h = 600, 700
    toggle = node(
        "AgreementToggle", place(40, 432, 52, 52),
        [image(UI + "radio_off"),
         {"type": "Toggle", "isOn": False, "graphic": ref("Content/AgreementToggle/Check")}],
        [node("Check", stretch(), [image(UI + "radio_on", raycast=False)])])
    return dialog(
        "BindingPhoneDialog",
        {"type": "BindingPhoneDialog", "destroyOnClose": True, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "phoneNumInptf": ref("Content/PhoneNumInptf", "InputField"),
         "codeInptf": ref("Content/CodeInptf", "InputField"),
         "getCodeBtn": ref("Content/GetCodeBtn", "Button"),
         "getCodeBtnText": ref("Content/GetCodeBtn/Label", "Text"),
         "agreementToggle": ref("Content/AgreementToggle", "Toggle"),
         "userAgreementBtn": ref("Content/UserAgreementBtn", "Button"),
         "privacyAgreementBtn": ref("Content/PrivacyAgreementBtn", "Button"),
         "commitButton": ref("Content/CommitButton", "Button")},
        centred(0, 60, w, h),
        [title("绑定手机号", w),
         node("Tip", place(40, 80, w - 80, 60),
              [text("绑定手机号后即可提现", 28, color=BROWN)]),
         input_field("PhoneNumInptf", place(40, 160, w - 80, 96), "请输入手机号码", 11),
         input_field("CodeInptf", place(40, 296, w - 280, 96), "请输入验证码", 8),
         button("GetCodeBtn", place(w - 220, 296, 180, 96), "btn_green", "获取", 30),
         toggle,
         node("Agree", place(100, 432, 158, 52),
              [text("我已阅读并同意", 22, color=BROWN, align="MiddleLeft", wrap=False)]),
         link("UserAgreementBtn", place(256, 432, 140, 52), "《用户协议》", "UserAgreementPage"),
         node("And", place(396, 432, 26, 52), [text("与", 22, color=BROWN)]),
         link("PrivacyAgreementBtn", place(422, 432, 140, 52), "《隐私协议》",
              "PrivacyAgreementPage"),
         button("CommitButton", place(130, 540, w - 260, 100), "btn_yellow", "绑定", 38),
         close_button("Content", w - 54, -14),
         agreement_page("UserAgreementPage", w, h),
         agreement_page("PrivacyAgreementPage", w, h)])


def main():
    write_templates("Writes the cash account's dialog templates.",
                    {"UserAccountDialog": user_account_dialog(),
                     "WithDrawHistoryDialog": history_dialog(),
                     "BindingPhoneDialog": binding_phone_dialog()})


if __name__ == "__main__":
    main()
