#!/usr/bin/env python3
"""Writes the reward dialogs' templates under assets/Dialog/.

PrizeMoneyDialog, VideoMoneyDialog, TaskDialog (with its row template TaskItem), SmashEggDialog
(with its prize-list row SmashSettingItem) and GuideDialog, the first-run guide's overlay. Every
field the game's code names is bound under that name. Run
`python3 tools/scenes/make_reward_dialogs.py` after editing; tools/check_generated.sh checks
that the committed templates are what it makes.

Positions use the helpers of the main scene: `place` is the top-left corner and size inside the
parent (y down), `centred` the centre's offset from the parent's centre (y up).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_main_scene as main_scene  # noqa: E402
from make_dialogs import (BROWN, CREAM, DIALOG_ORDER, LABEL_OUTLINE, button,  # noqa: E402,F401
                          close_button, dialog, row_rect, scroll_list, title)
from make_main_scene import (UI, EGGS, centred, image, node, outline, place, ref, stretch,  # noqa: E402
                             text, write_json)

# The guide sits just above the main screen: the widgets it lifts sort at 2, dialogs above both.
GUIDE_ORDER = 1
RED = "#B8280F"


def icon_button(name, rect, sprite, icon, label, w, active=True, children=()):
    """A wide button with an icon at its left and a label beside it."""
    return node(name, rect, [image(UI + sprite, sliced=True), {"type": "Button"}],
                [node("Icon", place(28, (rect["sizeDelta"][1] - 56) // 2, 56, 56),
                      [image(UI + icon, raycast=False)]),
                 node("Label", place(88, 0, w - 110, rect["sizeDelta"][1]),
                      [text(label, 32, bold=True), outline(LABEL_OUTLINE, 2.5)])] +
                list(children),
                active=active)


def held_close_button(x, y):
    """The close control whose three-second hold-back shows as a count-down ring."""
    return node("CloseButton", place(x, y, 64, 64),
                [image(UI + "btn_close"), {"type": "Button"}, {"type": "CloseButton"}],
                [node("TimeDownImg", stretch(), [image(UI + "timer_ring", raycast=False)],
                      [node("TimeDownText", stretch(), [text("3", 28), outline(LABEL_OUTLINE, 2.0)])])])


def balance(name, x, w, icon, text_name, value):
    return node(name, place(x, 0, w, 50), [image(UI + "bar_balance", sliced=True, raycast=False)],
                [node("Icon", place(-6, -4, 58, 58), [image(UI + icon, raycast=False)]),
                 node(text_name, place(52, 0, w - 58, 50),
                      [text(value, 24, align="MiddleLeft", fit=14, wrap=False),
                       outline(LABEL_OUTLINE, 2.0)])])


# ---- the prize window ---------------------------------------------------------------------------

def prize_dialog():
    w, h = 600, 760
    prize_icon = lambda name, sprite: node(  # noqa: E731
        name, place((w - 200) // 2, 100, 200, 200), [image(UI + sprite, raycast=False)])
    return dialog(
        "PrizeMoneyDialog",
        # Destroyed on close: every prize starts with the close button held back again.
        {"type": "PrizeMoneyDialog", "destroyOnClose": True, "closeByBack": False,
         "titleText": ref("Content/TitleText", "Text"),
         "closeButton": ref("Content/CloseButton", "CloseButton"),
         "moneyImg": ref("Content/MoneyImg", "Image"),
         "moneyText": ref("Content/Balances/Money/MoneyText", "Text"),
         "diamondImg": ref("Content/DiamondImg", "Image"),
         "diamondText": ref("Content/Balances/Diamond/DiamondText", "Text"),
         "redEnvelopeImg": ref("Content/RedEnvelopeImg", "Image"),
         "readEnvelopeText": ref("Content/Balances/RedEnvelope/ReadEnvelopeText", "Text"),
         "videoBtn": ref("Content/VideoBtn", "Button"),
         "videoBtnText": ref("Content/VideoBtn/Label", "Text"),
         "claimBtn": ref("Content/ClaimBtn", "Button")},
        centred(0, 20, w, h),
        [title("恭喜获得", w),
         node("Glow", place((w - 340) // 2, 30, 340, 340), [image(UI + "fx_rays", raycast=False)]),
         prize_icon("MoneyImg", "icon_coin_big"),
         prize_icon("DiamondImg", "icon_diamond_big"),
         prize_icon("RedEnvelopeImg", "icon_coupon_big"),
         node("TitleText", place(30, 320, w - 60, 60), [text("", 36, color=RED, bold=True)]),
         node("Balances", place(20, 410, w - 40, 50), [],
              [balance("Money", 0, 160, "icon_coin", "MoneyText", "0"),
               balance("Diamond", 170, 150, "icon_diamond", "DiamondText", "0"),
               balance("RedEnvelope", 330, 230, "icon_coupon", "ReadEnvelopeText", "0")]),
         icon_button("VideoBtn", place(100, 500, w - 200, 100), "btn_green", "icon_video",
                     "铜钱翻倍X2", w - 200),
         button("ClaimBtn", place(140, 500, w - 280, 100), "btn_yellow", "领取", 36),
         node("Hint", place(30, 630, w - 60, 50),
              [text("奖励已放入您的账户", 24, color=BROWN)]),
         held_close_button(w - 54, -14)])


def video_money_dialog():
    w, h = 560, 560
    return dialog(
        "VideoMoneyDialog",
        {"type": "VideoMoneyDialog", "destroyOnClose": True, "closeByBack": True,
         "titleText": ref("Content/TitleText", "Text"),
         "videoBtn": ref("Content/VideoBtn", "Button"),
         "moneyText": ref("Content/Money/MoneyText", "Text"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, 0, w, h),
        [title("免费铜钱", w),
         node("Icon", place((w - 180) // 2, 80, 180, 180), [image(UI + "icon_coin_big",
                                                                  raycast=False)]),
         node("TitleText", place(30, 270, w - 60, 56), [text("", 32, color=RED, bold=True)]),
         node("Money", place((w - 260) // 2, 336, 260, 50),
              [image(UI + "bar_balance", sliced=True, raycast=False)],
              [node("Icon", place(-6, -4, 58, 58), [image(UI + "icon_coin", raycast=False)]),
               node("MoneyText", place(56, 0, 196, 50),
                    [text("0", 26, align="MiddleLeft"), outline(LABEL_OUTLINE, 2.0)])]),
         icon_button("VideoBtn", place(90, 420, w - 180, 96), "btn_green", "icon_video",
                     "看视频领取", w - 180),
         close_button("Content", w - 54, -14)])


# ---- tasks --------------------------------------------------------------------------------------

ROW_W, ROW_H = 560, 132


def task_item():
    return node(
        "TaskItem", row_rect(ROW_W, ROW_H),
        [image(UI + "panel_cell", sliced=True, raycast=False),
         {"type": "LayoutElement", "preferredWidth": ROW_W, "preferredHeight": ROW_H},
         {"type": "TaskItem",
          "titleText": ref("TitleText", "Text"),
          "rewardTypeImg": ref("RewardTypeImg", "Image"),
          "rewardMoneySprite": UI + "icon_coin",
          "rewardDiamondSprite": UI + "icon_diamond",
          "rewardText": ref("RewardText", "Text"),
          "barImg": ref("Bar/BarImg", "Image"),
          "barText": ref("Bar/BarText", "Text"),
          "claimBtn": ref("ClaimBtn", "Button"),
          "claimBtnText": ref("ClaimBtn/Label", "Text")}],
        [node("RewardTypeImg", place(18, 26, 80, 80), [image(UI + "icon_coin", raycast=False)]),
         node("TitleText", place(112, 12, 276, 40),
              [text("", 26, color=BROWN, align="MiddleLeft", bold=True)]),
         node("RewardText", place(112, 50, 260, 34),
              [text("", 22, color=BROWN, align="MiddleLeft")]),
         node("Bar", place(112, 90, 250, 28),
              [image(UI + "progress_track", sliced=True, raycast=False)],
              [node("BarImg", stretch(),
                    [dict(image(UI + "progress_fill", raycast=False), imageType="Filled",
                          fillMethod="Horizontal", fillAmount=0)]),
               node("BarText", stretch(), [text("0/1", 20, bold=True)])]),
         button("ClaimBtn", place(392, 34, 150, 66), "btn_green", "领取", 28)])


def task_list(name, component, active):
    return scroll_list("Content", name, place(30, 190, 580, 780),
                       [dict(component, content=ref(f"Content/{name}/Viewport/Content",
                                                    "RectTransform"))], active=active)


def task_dialog():
    w, h = 640, 1000
    tab = lambda name, x, label, sprite: button(  # noqa: E731
        name, place(x, 86, 270, 84), sprite, label, 32)
    return dialog(
        "TaskDialog",
        {"type": "TaskDialog", "destroyOnClose": True, "closeByBack": True,
         "dailyTaskContent": ref("Content/DailyTaskContent", "DailyTaskContent"),
         "achieveTaskContent": ref("Content/AchieveTaskContent", "AchieveTaskContent"),
         "dailyBtn": ref("Content/DailyBtn", "Button"),
         "achieveBtn": ref("Content/AchieveBtn", "Button"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, -30, w, h),
        [title("任务", w),
         tab("DailyBtn", 40, "每日任务", "btn_orange"),
         tab("AchieveBtn", w - 310, "成就", "btn_blue"),
         task_list("DailyTaskContent", {"type": "DailyTaskContent",
                                        "itemPrefab": "Dialog/TaskItem",
                                        "types": [1, 2, 3, 4, 5, 6]}, True),
         # The achievement: the merges of all days, claimed once. Only a coin kind fits: the
         # cash server confirms a task's diamonds once a day per kind, so a diamond achievement
         # would be refused on any day its daily task was claimed.
         task_list("AchieveTaskContent", {"type": "AchieveTaskContent",
                                          "itemPrefab": "Dialog/TaskItem",
                                          "types": [2]}, False),
         close_button("Content", w - 54, -14)])


# ---- the smash egg ------------------------------------------------------------------------------

def egg(i, x):
    return node(f"Egg{i}", place(x, 250, 180, 220),
                [image(color="#00000000"), {"type": "Button"}, {"type": "EggButton"}],
                [node("Shadow", place(30, 180, 120, 36),
                      [image(UI + "fx_glow", color="#5A3A1A66", raycast=False)]),
                 node("EggImg", place(10, 20, 160, 180), [image(EGGS + "egg01", raycast=False)]),
                 node("EggBreak", place(0, 30, 180, 170),
                      [image(EGGS + "egg_break", raycast=False)], active=False)])


def smash_setting_item():
    return node(
        "SmashSettingItem", row_rect(500, 56),
        [image(UI + "panel_cell", sliced=True, raycast=False),
         {"type": "LayoutElement", "preferredWidth": 500, "preferredHeight": 56},
         {"type": "SmashSettingItem", "lvText": ref("LvText", "Text"),
          "rewardText": ref("RewardText", "Text")}],
        [node("LvText", place(24, 0, 260, 56),
              [text("LV6", 26, color=BROWN, align="MiddleLeft", bold=True)]),
         node("Icon", place(300, 8, 40, 40), [image(UI + "icon_coupon", raycast=False)]),
         node("RewardText", place(346, 0, 140, 56),
              [text("0", 26, color=RED, align="MiddleLeft", bold=True)])])


def smash_setting(w):
    lw, lh = 560, 620
    return node(
        "SettingContent", stretch(), [image(color="#000000AA")],
        [node("Panel", centred(0, 0, lw, lh + 200), [image(UI + "dialog_frame", sliced=True)],
              [node("Title", place(20, 20, lw - 40, 50),
                    [text("各等级最高奖励(红包券)", 30, color=BROWN, bold=True)]),
               node("List", place(20, 80, lw - 70, lh),
                    [image(UI + "panel", sliced=True, color="#F3DDB4"),
                     {"type": "ScrollRect",
                      "content": ref("Content/SettingContent/Panel/List/Viewport/Content",
                                     "RectTransform"),
                      "viewport": ref("Content/SettingContent/Panel/List/Viewport",
                                      "RectTransform"),
                      "verticalScrollbar": ref("Content/SettingContent/Panel/Bar", "Scrollbar"),
                      "horizontal": False, "vertical": True, "movementType": "Clamped"},
                     {"type": "SmashSetting",
                      "bar": ref("Content/SettingContent/Panel/Bar", "Scrollbar"),
                      "itemPrefab": "Dialog/SmashSettingItem",
                      "content": ref("Content/SettingContent/Panel/List/Viewport/Content",
                                     "RectTransform")}],
                    [node("Viewport", {"stretch": True, "sizeDelta": [-8, -8]},
                          [{"type": "RectMask"}],
                          [node("Content", {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                            "pivot": [0.5, 1], "sizeDelta": [0, 0]},
                                [{"type": "VerticalLayoutGroup", "spacing": 6,
                                  "padding": [0, 0, 6, 6], "childAlignment": "UpperCenter",
                                  "childControlWidth": False, "childControlHeight": False,
                                  "childForceExpandWidth": False,
                                  "childForceExpandHeight": False},
                                 {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])])]),
               node("Bar", place(lw - 44, 80, 20, lh),
                    [image(UI + "progress_track", sliced=True),
                     {"type": "Scrollbar", "direction": "BottomToTop",
                      "handleRect": ref("Content/SettingContent/Panel/Bar/Handle",
                                        "RectTransform")}],
                    [node("Handle", stretch(), [image(UI + "progress_fill", sliced=True)])]),
               button("SettingCloseBtn", place((lw - 220) // 2, lh + 96, 220, 80), "btn_yellow",
                      "知道了", 30)])],
        active=False)


def smash_dialog():
    w, h = 660, 980
    return dialog(
        "SmashEggDialog",
        {"type": "SmashEggDialog", "destroyOnClose": True, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "userGuideText": ref("Content/UserGuideText", "Text"),
         "eggBtn0": ref("Content/Egg0", "EggButton"),
         "eggBtn1": ref("Content/Egg1", "EggButton"),
         "eggBtn2": ref("Content/Egg2", "EggButton"),
         "smashHintText": ref("Content/SmashHintText", "Text"),
         "messageText": ref("Content/MessageText", "Text"),
         "eggHitEffect": ref("Content/EggHitEffect"),
         "hammerImg": ref("Content/Hammer", "RectTransform"),
         "buySmashBtn": ref("Content/BuySmashBtn", "Button"),
         "buySmashLimit": ref("Content/BuySmashBtn/Limit"),
         "buySmashEnable": ref("Content/BuySmashBtn/Enable"),
         "freeSmashBtn": ref("Content/FreeSmashBtn", "Button"),
         "freeTimeText": ref("Content/FreeSmashBtn/Label", "Text"),
         "videoSmashBtn": ref("Content/VideoSmashBtn", "Button"),
         "settingBtn": ref("Content/SettingBtn", "Button"),
         "settingContent": ref("Content/SettingContent"),
         "settingCloseBtn": ref("Content/SettingContent/Panel/SettingCloseBtn", "Button")},
        centred(0, -20, w, h),
        [title("砸金蛋", w),
         node("Banner", place(40, 90, w - 80, 110),
              [image(UI + "speech_bubble", sliced=True, raycast=False)],
              [node("Text", stretch(),
                    [text("砸开金蛋赢红包券，蛋越高级奖励越多！", 28, color=BROWN,
                          bold=True)])]),
         node("Stage", place(30, 230, w - 60, 300),
              [image(UI + "panel", sliced=True, color="#F3DDB4", raycast=False)]),
         egg(0, 45), egg(1, (w - 180) // 2), egg(2, w - 225),
         node("SmashHintText", place(30, 540, w - 60, 56),
              [text("请选择一个金蛋", 32, color=RED, bold=True)], active=False),
         node("MessageText", place(30, 600, w - 60, 44), [text("", 26, color=BROWN)]),
         node("EggHitEffect", place(0, 0, 240, 240), [image(UI + "fx_hit", raycast=False)],
              active=False),
         smash_hammer(),
         icon_button("BuySmashBtn", place(130, 660, w - 260, 104), "btn_yellow", "icon_diamond",
                     "200  砸一次", w - 260,
                     children=[node("Enable", stretch(), []),
                               node("Limit", stretch(),
                                    [image(UI + "btn_grey", sliced=True, raycast=False)],
                                    [node("Text", stretch(),
                                          [text("今日次数已用完", 30),
                                           outline(LABEL_OUTLINE, 2.5)])],
                                    active=False)]),
         button("FreeSmashBtn", place(130, 660, w - 260, 104), "btn_green", "免费次数:1", 34),
         icon_button("VideoSmashBtn", place(130, 660, w - 260, 104), "btn_green", "icon_video",
                     "看视频砸蛋", w - 260),
         node("UserGuideText", place(30, 790, w - 60, 50),
              [text("点击免费砸蛋，赢取红包券！", 30, color=RED, bold=True)], active=False),
         button("SettingBtn", place(w - 200, 850, 170, 64), "btn_blue", "奖励说明", 26),
         close_button("Content", w - 54, -14),
         # Above the close button, so its dimming covers that too: the list has its own close.
         smash_setting(w)])


# The hit places the hammer's pivot at the picked egg's centre plus (172, -44). The picture
# (tools/art/ui.py: smash_hammer, SMASH_HAMMER_HEAD) has its head's centre at SMASH_HAMMER_HEAD
# of its square; the pivot is set so that this head comes down SMASH_HAMMER_STRIKE above the
# egg's centre, on the upper half of its shell, for every egg. "Head" marks the head's box.
SMASH_HAMMER_SIZE = 180
SMASH_HAMMER_HEAD = (0.31, 0.68)
SMASH_HAMMER_HEAD_BOX = 104
SMASH_HAMMER_OFFSET = (172, -44)
SMASH_HAMMER_STRIKE = 26


def smash_hammer():
    size = SMASH_HAMMER_SIZE
    head_x = SMASH_HAMMER_HEAD[0] * size  # from the left edge
    head_y = (1 - SMASH_HAMMER_HEAD[1]) * size  # from the bottom edge
    pivot_x = head_x + SMASH_HAMMER_OFFSET[0]
    pivot_y = head_y + SMASH_HAMMER_OFFSET[1] - SMASH_HAMMER_STRIKE
    rect = place(0, 0, size, size)
    rect["pivot"] = [round(pivot_x / size, 4), round(pivot_y / size, 4)]
    box = SMASH_HAMMER_HEAD_BOX
    return node("Hammer", rect, [image(UI + "smash_hammer", raycast=False)],
                [node("Head", place(head_x - box / 2, SMASH_HAMMER_HEAD[1] * size - box / 2,
                                    box, box))],
                active=False)


# ---- the first-run guide ------------------------------------------------------------------------

def guide_hand(x, y, rotation=0):
    hand = node("Hand", place(x, y, 110, 110), [image(UI + "icon_hand", raycast=False)])
    if rotation:
        hand["rotation"] = rotation
    return hand


def guide_tip(x, y, w, label, h=110, size=32):
    """A speech bubble; its label breaks only where it has a line break of its own."""
    return node("Tip", place(x, y, w, h), [image(UI + "speech_bubble", sliced=True,
                                                 raycast=False)],
                [node("Text", place(16, 8, w - 32, h - 16),
                      [text(label, size, color=BROWN, bold=True, wrap=False)])])


def guide_dialog():
    W = main_scene.W
    bottom_y = main_scene.BOARD_Y + main_scene.BOARD_H + 24
    buy_x, buy_y = (W - 300) // 2, bottom_y + 10
    st = main_scene.STATION
    s0 = (main_scene.BOARD_X + main_scene.BOARD_PAD, main_scene.BOARD_Y + main_scene.BOARD_PAD)
    s1 = (s0[0] + st + main_scene.GAP, s0[1])
    coupons = (364 + 30, 40 + 70)
    panel = lambda name, children, active=False, comps=(): node(  # noqa: E731
        name, stretch(), list(comps), children, active=active)
    row1_y = s0[1] + st + main_scene.GAP  # the board's second row, empty during the guide
    steps = [
        panel("Step1Panel", [guide_tip(110, buy_y - 250, 500, "点击这里，购买一只蛋蛋"),
                             guide_hand(buy_x + 170, buy_y - 112, rotation=180)]),
        # The two stations are lifted above the overlay (and above everything in it), so the
        # hand points up at them from the empty row below, where nothing covers it.
        panel("Step2Panel", [guide_hand(s1[0] - 62, row1_y + 6),
                             guide_tip(110, row1_y + 130, 500,
                                       "把两只相同的蛋拖到一起，\n合成更高级的蛋")]),
        # Below the new egg and its level badge: the hammer, the tip and the button.
        panel("Step3Panel", [node("Art", place((W - 200) // 2, row1_y + 10, 200, 200),
                                  [image(UI + "hammer", raycast=False)]),
                             guide_tip(90, row1_y + 230, 540,
                                       "恭喜合成新蛋！\n送您一次免费砸金蛋机会"),
                             button("Step3Btn", place((W - 300) // 2, row1_y + 370, 300, 100),
                                    "btn_yellow", "去砸金蛋", 36),
                             guide_hand((W - 300) // 2 + 220, row1_y + 420)]),
        panel("Step4Panel", []),
        panel("Step5Panel", [node("Frame", place(80, 330, W - 160, 560),
                                  [image(UI + "dialog_frame", sliced=True, raycast=False)]),
                             node("Coupon", place((W - 200) // 2, 370, 200, 200),
                                  [image(UI + "icon_coupon_big", raycast=False)]),
                             node("Won", place(100, 590, W - 200, 60), [],
                                  [node("Label", place(0, 0, 250, 60),
                                        [text("恭喜获得", 34, color=BROWN, align="MiddleRight",
                                              bold=True)]),
                                   node("Step5RedEnvelopeText1", place(250, 0, 150, 60),
                                        [text("0", 40, color=RED, bold=True)]),
                                   node("Unit", place(400, 0, 120, 60),
                                        [text("红包券", 34, color=BROWN, align="MiddleLeft",
                                              bold=True)])]),
                             node("Step5RedEnvelopeText2", place(100, 660, W - 200, 56),
                                  [text("0=0元", 32, color=RED, bold=True)]),
                             node("Tip", place(100, 716, W - 200, 40),
                                  [text("红包券可兑换现金", 26, color=BROWN)]),
                             button("Step5Btn", place((W - 280) // 2, 770, 280, 96),
                                    "btn_yellow", "收下", 36),
                             guide_hand((W - 280) // 2 + 200, 810)]),
        # The whole overlay is this step's button: a tap anywhere ends the guide.
        panel("Step6Panel", [guide_tip(16, coupons[1] + 28, 420,
                                       "红包券在这里，攒够就能提现！\n点击任意处继续", h=96,
                                       size=24),
                             guide_hand(coupons[0] + 60, coupons[1] + 30, rotation=180)],
              comps=[image(color="#00000000"), {"type": "Button"}]),
    ]
    return node(
        "GuideDialog", stretch(),
        [{"type": "Canvas", "sortingOrder": GUIDE_ORDER}, {"type": "GraphicRaycaster"},
         image(color="#000000B0"),
         {"type": "GuideDialog", "destroyOnClose": True, "closeByBack": False,
          "playOpenSound": False, "playCloseSound": False,
          "step1Panel": ref("Content/Step1Panel"), "step2Panel": ref("Content/Step2Panel"),
          "step3Panel": ref("Content/Step3Panel"),
          "step3Btn": ref("Content/Step3Panel/Step3Btn", "Button"),
          "step4Panel": ref("Content/Step4Panel"), "step5Panel": ref("Content/Step5Panel"),
          "step5RedEnvelopeText1": ref("Content/Step5Panel/Won/Step5RedEnvelopeText1", "Text"),
          "step5RedEnvelopeText2": ref("Content/Step5Panel/Step5RedEnvelopeText2", "Text"),
          "step5Btn": ref("Content/Step5Panel/Step5Btn", "Button"),
          "step6Panel": ref("Content/Step6Panel")}],
        [node("Content", stretch(), [], steps)])


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    # An argument names another assets folder (tools/check_generated.sh writes to a scratch one).
    out_dir = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets"),
                           "Dialog")
    os.makedirs(out_dir, exist_ok=True)
    outputs = {"PrizeMoneyDialog": prize_dialog(), "VideoMoneyDialog": video_money_dialog(),
               "TaskDialog": task_dialog(), "TaskItem": task_item(),
               "SmashEggDialog": smash_dialog(), "SmashSettingItem": smash_setting_item(),
               "GuideDialog": guide_dialog()}
    for name, tree in outputs.items():
        write_json(os.path.join(out_dir, name + ".json"), tree)


if __name__ == "__main__":
    main()
