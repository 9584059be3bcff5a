#!/usr/bin/env python3
"""Writes assets/scenes/Main.json, the main screen, from the layout below.

The scene is generated so that the 12 stations, their bindings and the grid stay consistent;
edit the layout here and run `python3 tools/scenes/make_main_scene.py`.

Positions are given as the top-left corner and size in design units (720 x 1280, y down from
the top), and converted to rectangles anchored at the parent's top-left corner.
"""
import argparse
import json
import os

UI = "SpriteAtlas/UI:"
EGGS = "SpriteAtlas/MergeItem:"
W, H = 720, 1280

QUICK_W = 340          # quick-buy button width

COLS, ROWS = 3, 4
STATION = 184          # station size
GAP = 14               # space between stations
BOARD_PAD = 22         # board panel padding
BOARD_W = COLS * STATION + (COLS - 1) * GAP + 2 * BOARD_PAD
BOARD_H = ROWS * STATION + (ROWS - 1) * GAP + 2 * BOARD_PAD
BOARD_X = (W - BOARD_W) // 2
BOARD_Y = 250

# Drawing orders of the canvases that sort on their own: the main screen draws at 0, the guide
# lifts its two stations to 2, dialogs open at 10 and the toast shows at 100. The dragged egg is
# above everything on the main screen and under every open dialog.
DRAG_ORDER = 5

# Label colours: white labels carry a dark outline of their button's hue so that they read on
# the pale and yellow faces; text drawn straight on the cream board is dark.
BROWN = "#7A3A00"
OUTLINE_BROWN = "#6B3300E6"
OUTLINE_BLUE = "#123C78E6"
OUTLINE_GREEN = "#1F5A1FE6"
OUTLINE_NEUTRAL = "#1E1E2AA6"  # on faces that turn grey while they cannot be used
OUTLINE_ORANGE = "#8A3300E6"


def place(x, y, w, h):
    """Rectangle by its top-left corner inside the parent, y going down."""
    return {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0.5, 0.5],
            "sizeDelta": [w, h], "anchoredPosition": [x + w / 2, -(y + h / 2)]}


def centred(dx, dy, w, h):
    """Rectangle by its centre's offset from the parent's centre, y going up."""
    return {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
            "sizeDelta": [w, h], "anchoredPosition": [dx, dy]}


def stretch():
    return {"stretch": True}


def node(name, rect, components=(), children=(), active=True):
    n = {"name": name, "rect": rect, "components": list(components)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def image(sprite=None, color=None, sliced=False, raycast=True):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if sliced:
        c["imageType"] = "Sliced"
    if not raycast:
        c["raycastTarget"] = False
    return c


# The font has no bold face: bold is drawn by thickening every stroke, which below this size fills
# the gaps of dense glyphs (砸 turns into a blot), worst when a small window shrinks the text.
# Smaller texts keep the regular weight; an outline gives them weight instead
# (tools/scenes/contrast.py checks both).
BOLD_MIN = 32


def text(value, size, color="#FFFFFF", align="MiddleCenter", bold=False, fit=None, wrap=True):
    """A text; `fit` = the smallest size it may shrink to so that it stays inside its rectangle.
    `bold` applies from BOLD_MIN on."""
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align,
         "raycastTarget": False}
    if bold and size >= BOLD_MIN:
        c["bold"] = True
    if fit:
        c["bestFit"] = True
        c["minFontSize"] = fit
    if not wrap:
        c["wrap"] = False
    return c


def outline(color, width=2.0):
    return {"type": "Outline", "effectColor": color, "effectDistance": [width, width]}


def shadow(color="#00000066", dx=0.0, dy=-3.0):
    return {"type": "Shadow", "effectColor": color, "effectDistance": [dx, dy]}


def ref(path, component=None):
    r = {"path": path}
    if component:
        r["component"] = component
    return r


def station(i):
    col, row = i % COLS, i // COLS
    x = BOARD_PAD + col * (STATION + GAP)
    y = BOARD_PAD + row * (STATION + GAP)
    egg = 148
    base = f"Board/Station{i}"
    return node(
        f"Station{i}", place(x, y, STATION, STATION),
        [image(UI + "slot_empty", sliced=True),
         {"type": "MergeItemStation",
          "mergeItemImg": ref(f"{base}/Egg", "Image"),
          "lvUpImgLeft": ref(f"{base}/LvUpLeft", "Image"),
          "lvUpImgRight": ref(f"{base}/LvUpRight", "Image"),
          "bubbleBtn": ref(f"{base}/Bubble", "Button"),
          "bubbleMoneyImg": ref(f"{base}/Bubble/Coin", "Image"),
          "bubbleDiamondImg": ref(f"{base}/Bubble/Ingot", "Image"),
          "lvImg": ref(f"{base}/Badge", "Image"),
          "lvText": ref(f"{base}/Badge/LvText", "Text"),
          "earnText": ref(f"{base}/EarnText", "Text")}],
        [node("LvUpLeft", centred(0, 4, egg, egg), [image(raycast=False)], active=False),
         node("LvUpRight", centred(0, 4, egg, egg), [image(raycast=False)], active=False),
         node("Egg", centred(0, 4, egg, egg), [image(EGGS + "egg01", raycast=False)]),
         node("Bubble", centred(0, 0, 160, 160),
              [image(EGGS + "bubble"), {"type": "Button"}],
              [node("Coin", centred(0, 0, 84, 84), [image(EGGS + "bubble_coin", raycast=False)]),
               node("Ingot", centred(0, 0, 84, 84),
                    [image(EGGS + "bubble_diamond", raycast=False)])],
              active=False),
         node("Badge", centred(0, -STATION / 2 + 22, 76, 32),
              [image(UI + "lv_badge", sliced=True, raycast=False)],
              [node("LvText", stretch(), [text("LV1", 20, bold=True), outline(OUTLINE_ORANGE, 1.5)])]),
         # The earning floats over the cream slot: a warm gold with a dark brown ring.
         node("EarnText", centred(0, 0, 180, 44),
              [text("+0", 30, color="#FFC21A", bold=True), outline("#5A2A00F0", 2.5)],
              active=False)])


def balance_bar(name, x, y, icon, text_name, value, extra=()):
    return node(name, place(x, y, 300, 60), [image(UI + "bar_balance", sliced=True)],
                [node("Icon", place(-8, -6, 72, 72), [image(UI + icon, raycast=False)]),
                 node(text_name, place(70, 0, 210, 60),
                      [text(value, 32, align="MiddleLeft", bold=True),
                       outline(OUTLINE_NEUTRAL, 2.0)])] + list(extra))


SIDE_Y = 180          # the side buttons' row, between the balance bars and the board
SIDE = 76


def side_label(label, outline_colour):
    """The label on a pill of its own at the foot of the button, as the speed-up's."""
    return node("LabelBack", place(-4, SIDE - 18, SIDE + 8, 30),
                [image(UI + "lv_badge", sliced=True, raycast=False)],
                [node("Label", stretch(),
                      [text(label, 26, fit=16, wrap=False),
                       outline(outline_colour, 2.0)])])


def badge(name, text_name):
    """A red count badge at a round button's upper right; hidden until there is a count."""
    return node(name, place(SIDE - 30, -6, 36, 36), [image(UI + "red_dot", raycast=False)],
                [node(text_name, stretch(), [text("0", 22), outline("#7A0A0AE6", 1.5)])],
                active=False)


def side_buttons():
    """Tasks, the smash egg and the settings drop-down, left of the speed-up."""
    task = node("TaskButton", place(16, SIDE_Y, SIDE, SIDE),
                [image(UI + "btn_task"), {"type": "Button"},
                 {"type": "TaskButton", "redPoint": ref("TaskButton/RedPoint"),
                  "redPointText": ref("TaskButton/RedPoint/RedPointText", "Text")}],
                [side_label("任务", OUTLINE_GREEN), badge("RedPoint", "RedPointText")])
    smash = node("SmashButton", place(16 + 90, SIDE_Y, SIDE, SIDE),
                 [image(UI + "btn_smash"), {"type": "Button"},
                  {"type": "SmashButton",
                   "freeTimesText": ref("SmashButton/Badge/FreeTimesText", "Text")}],
                 [side_label("砸金蛋", OUTLINE_BROWN), badge("Badge", "FreeTimesText")])
    toggle = lambda name, x, sprite, label: node(  # noqa: E731
        name, place(x, 20, 96, 96), [image(UI + sprite), {"type": "Button"}],
        [node("Label", place(-12, 98, 120, 30), [text(label, 24, color="#7A4A22", bold=True)])])
    content = node(
        "Content", place(-10, SIDE + 8, 360, 170),
        [image(UI + "panel", sliced=True)],
        [toggle("AudioBtn", 16, "btn_sound_on", "音效"),
         toggle("MusicBtn", 128, "btn_music_on", "音乐"),
         toggle("VibratorBtn", 240, "btn_vibrate_on", "震动"),
         node("CloseBtn", place(360 - 40, -16, 52, 52),
              [image(UI + "btn_close"), {"type": "Button"}])],
        active=False)
    settings = node(
        "SettingPanel", place(16 + 180, SIDE_Y, SIDE, SIDE),
        [{"type": "SettingPanel",
          "settingBtn": ref("SettingPanel/SettingBtn", "Button"),
          "content": ref("SettingPanel/Content"),
          "closeBtn": ref("SettingPanel/Content/CloseBtn", "Button"),
          "audioBtn": ref("SettingPanel/Content/AudioBtn", "Button"),
          "musicBtn": ref("SettingPanel/Content/MusicBtn", "Button"),
          "vibratorBtn": ref("SettingPanel/Content/VibratorBtn", "Button"),
          "audioOnSprite": UI + "btn_sound_on", "audioOffSprite": UI + "btn_sound_off",
          "musicOnSprite": UI + "btn_music_on", "musicOffSprite": UI + "btn_music_off",
          "vibratorOnSprite": UI + "btn_vibrate_on", "vibratorOffSprite": UI + "btn_vibrate_off"}],
        [node("SettingBtn", stretch(), [image(UI + "btn_settings"), {"type": "Button"}],
              [side_label("设置", OUTLINE_BLUE)]),
         content])
    return [task, smash, settings]
def audio_manager():
    """The owner of the sound and music channels. Every scene holds one so that the game has
    sound whichever scene it starts in; the first one made stays (it survives scene changes) and
    later copies remove themselves."""
    def channel(name):
        return {"name": name, "components": [{"type": "AudioSource"}, {"type": name}]}
    return {"name": "AudioManager", "components": [{"type": "AudioManager"}],
            "children": [channel("AudioSound"), channel("AudioMusic")]}


def build():
    board_children = [station(i) for i in range(COLS * ROWS)]
    board_children += [
        node("EffectNormal", centred(0, 0, 200, 200),
             [image(UI + "fx_ring", raycast=False), {"type": "MergeEffect", "showTime": 1.5}],
             active=False),
        node("EffectNew", centred(0, 0, 260, 260),
             [image(UI + "fx_rays", raycast=False), {"type": "MergeEffect", "showTime": 1.5}],
             active=False),
        # The egg under the finger sorts on its own, above the buttons beside and under the board.
        node("DragEgg", centred(0, 0, 160, 160),
             [{"type": "Canvas", "overrideSorting": True, "sortingOrder": DRAG_ORDER},
              image(EGGS + "egg01", raycast=False)],
             active=False),
    ]
    board = node(
        "Board", place(BOARD_X, BOARD_Y, BOARD_W, BOARD_H),
        [image(UI + "board_panel", sliced=True, raycast=False),
         {"type": "MergeContent",
          "mergeDragMoveImg": ref("Board/DragEgg", "Image"),
          "effectMergeNormal": ref("Board/EffectNormal", "MergeEffect"),
          "effectMergeNew": ref("Board/EffectNew", "MergeEffect"),
          "mergeItemStations": [ref(f"Board/Station{i}", "MergeItemStation")
                                for i in range(COLS * ROWS)]}],
        board_children)

    money = node(
        "MoneyPanel", place(16, 40, 340, 150),
        [{"type": "MoneyPanel",
          "maxLvInfo": ref("MoneyPanel/MaxLvInfo", "Text"),
          "moneyText": ref("MoneyPanel/Coins/MoneyText", "Text"),
          "moneyEarnText": ref("MoneyPanel/EarnText", "Text")}],
        [balance_bar("Coins", 20, 0, "icon_coin", "MoneyText", "200"),
         # The income and level lines sit on a pill of their own: over the pale sky alone they
         # were hard to read.
         node("InfoBack", place(20, 64, 300, 76),
              [image(UI + "bar_balance", sliced=True, raycast=False)]),
         node("EarnText", place(40, 66, 270, 36),
              [text("0/秒", 26, color="#FFE45C", align="MiddleLeft"),
               outline(OUTLINE_NEUTRAL, 2.0)]),
         node("MaxLvInfo", place(40, 100, 270, 36),
              [text("当前等级: LV.1", 22, color="#FFFFFF", align="MiddleLeft"),
               outline(OUTLINE_NEUTRAL, 2.0)])])

    diamonds = node(
        "DiamondPanel", place(364, 40, 340, 150),
        [image(color="#00000000"), {"type": "Button"},
         {"type": "DiamondPanel",
          "headImg": ref("DiamondPanel/Head", "RawImage"),
          "diamondText": ref("DiamondPanel/Ingots/DiamondText", "Text"),
          "redEnvelopeText": ref("DiamondPanel/Coupons/RedEnvelopeText", "Text"),
          "goRepay": ref("DiamondPanel/GoRepay")}],
        [balance_bar("Ingots", 30, 0, "icon_diamond", "DiamondText", "0"),
         balance_bar("Coupons", 30, 70, "icon_coupon", "RedEnvelopeText", "0"),
         # The bound WeChat head picture, round, left of the coupon bar (hidden until it comes).
         node("Head", place(-38, 72, 56, 56), [{"type": "RawImage", "raycastTarget": False}],
              active=False),
         # Shown in the cash-out region only: a tag hanging under the coupon bar says that a tap
         # on it leads to cash-out, the red dot on the bar's edge draws the eye to it. It keeps
         # left of the speed-up button, which would cover it on the bar's right end. The tag
         # takes taps (they reach the panel's button) although it reaches below the panel.
         node("GoRepay", place(110, 136, 128, 52), [],
              [node("Tag", place(0, 6, 116, 40),
                    [image(UI + "btn_orange", sliced=True)],
                    [node("Label", stretch(), [text("提现", 26, fit=16, wrap=False),
                                               outline(OUTLINE_ORANGE, 2.0)])]),
               node("Dot", place(100, -6, 28, 28), [image(UI + "red_dot", raycast=False)])],
              active=False)])

    bottom_y = BOARD_Y + BOARD_H + 24
    # The glow behind the recycle button lights up while a dragged egg over it would be sold.
    recycle_glow = node("RecycleGlow", place(40 - 69, bottom_y - 69, 270, 270),
                        [image(UI + "fx_rays", color="#FFFFFF", raycast=False)],
                        [node("Ring", centred(0, 0, 190, 190),
                              [image(UI + "fx_ring", color="#FFF27A", raycast=False)])],
                        active=False)
    recycle = node("RecycleButton", place(40, bottom_y, 132, 132),
                   [image(UI + "btn_recycle"), {"type": "RecycleButton",
                                                "takeGlow": ref("RecycleGlow")}],
                   [node("Label", place(0, 104, 132, 34),
                         [text("回收", 28, bold=True), outline(OUTLINE_BLUE, 2.5)])])

    # The purchase row under the board: recycle (left), quick-buy (centre), shop (right).
    # The price line keeps to one line: it shrinks to fit from "100 LV.1" up to the widest
    # big-number price of the top level.
    quick_buy = node(
        "QuickBuyButton", place((W - QUICK_W) // 2, bottom_y + 10, QUICK_W, 112),
        [image(UI + "btn_yellow", sliced=True), {"type": "CustomEventTrigger"},
         {"type": "QuickBuyButton",
          "buyPanel": ref("QuickBuyButton/BuyPanel"),
          "buyItemText": ref("QuickBuyButton/BuyPanel/BuyItemText", "Text"),
          "eggImg": ref("QuickBuyButton/BuyPanel/Egg", "Image"),
          "videoPanel": ref("QuickBuyButton/VideoPanel", "Button")}],
        [node("BuyPanel", stretch(), [],
              [node("Egg", place(12, 12, 84, 84), [image(EGGS + "egg01", raycast=False)]),
               node("Title", place(100, 14, QUICK_W - 116, 38),
                    [text("一键购买", 28, bold=True), outline(OUTLINE_BROWN, 2.5)]),
               node("BuyItemText", place(100, 54, QUICK_W - 116, 42),
                    [text("", 30, color=BROWN, bold=True, fit=16, wrap=False)])]),
         node("VideoPanel", stretch(),
              [image(UI + "btn_green", sliced=True),
               {"type": "Button", "disabledSprite": UI + "btn_grey",
                "colors": {"disabled": "#FFFFFF"}}],
              [node("Icon", place(22, 28, 56, 56), [image(UI + "icon_video", raycast=False)]),
               node("Label", place(84, 0, QUICK_W - 100, 112),
                    [text("看视频领金币", 28, bold=True), outline(OUTLINE_NEUTRAL, 2.5)])],
              active=False)])
    shop = node("ShopButton", place(W - 40 - 132, bottom_y, 132, 132),
                [image(UI + "btn_shop"), {"type": "Button"}, {"type": "ShopButton"}],
                [node("Label", place(0, 104, 132, 34),
                      [text("商店", 28, bold=True), outline(OUTLINE_BROWN, 2.5)])])

    # The strip between the balance bars and the board: the side buttons on the left (see
    # side_buttons), the speed-up at its right end.
    # Its label sits on a pill of its own at the foot of the button, off the button's rim.
    speed_up = node(
        "SpeedUpButton", place(W - 16 - 88, 146, 88, 88),
        [image(UI + "btn_speedup"), {"type": "Button"},
         {"type": "SpeedUpButton",
          "normalPanel": ref("SpeedUpButton/NormalPanel"),
          "upingPanel": ref("SpeedUpButton/UpingPanel"),
          "upImage": ref("SpeedUpButton/UpingPanel/UpImage", "Image"),
          "leftTimeText": ref("SpeedUpButton/UpingPanel/TimeBack/LeftTimeText", "Text"),
          "coinEffect": ref("CoinEffect")}],
        [node("NormalPanel", stretch(), [],
              [node("LabelBack", place(6, 72, 76, 30),
                    [image(UI + "lv_badge", sliced=True, raycast=False)],
                    [node("Label", stretch(),
                          [text("加速", 26), outline(OUTLINE_ORANGE, 2.0)])])]),
         node("UpingPanel", stretch(), [],
              [node("UpImage", centred(0, 8, 64, 64),
                    [image(UI + "icon_speedup", raycast=False)]),
               node("TimeBack", place(0, 72, 88, 30),
                    [image(UI + "lv_badge", sliced=True, raycast=False)],
                    [node("LeftTimeText", stretch(),
                          [text("0", 22, color="#FFE45C", bold=True, fit=14, wrap=False),
                           outline(OUTLINE_ORANGE, 1.5)])])],
              active=False)])

    side = side_buttons()

    # Shown while a speed-up runs: sparkles on the board's frame and a "x2" beside the income.
    sparkles = [(BOARD_X - 18, BOARD_Y - 18), (BOARD_X + BOARD_W - 46, BOARD_Y - 18),
                (BOARD_X - 18, BOARD_Y + BOARD_H - 46), (BOARD_X + BOARD_W - 46,
                                                         BOARD_Y + BOARD_H - 46),
                (BOARD_X + BOARD_W // 2 - 32, BOARD_Y - 26)]
    coin_effect = node(
        "CoinEffect", stretch(), [],
        [node(f"Sparkle{i}", place(x, y, 64, 64), [image(UI + "fx_sparkle", raycast=False)])
         for i, (x, y) in enumerate(sparkles)] +
        [node("Double", place(196, 100, 110, 40),
              [image(UI + "lv_badge", sliced=True, raycast=False)],
              [node("Text", stretch(), [text("产出x2", 24), outline(OUTLINE_ORANGE, 2.0)])])],
        active=False)

    # The flying egg waits off the left edge and crosses to the mirror point off the right edge.
    fly_egg = node("FlyEgg", centred(-W / 2 - 70, H / 2 - 212, 110, 110),
                   [image(UI + "fly_egg"), {"type": "Button"}, {"type": "FlyEgg"}],
                   [node("Wing", centred(0, 10, 96, 96), [image(UI + "fly_wing", raycast=False)])])

    # The message line sits on a dark pill (as the toast does): over the cream board a white
    # message alone could not be read. The pill takes the message's width when it shows.
    message_line = node(
        "GameMainUI", place(0, 560, W, 80),
        [{"type": "GameMainUI",
          "messageText": ref("GameMainUI/MessageBg/MessageText", "Text"),
          "messageBg": ref("GameMainUI/MessageBg", "Image")}],
        [node("MessageBg", centred(0, 0, 600, 72),
              [image(UI + "panel_toast", sliced=True, raycast=False)],
              [node("MessageText", stretch(),
                    [text("", 34, color="#FFFFFF", bold=True, wrap=False)])])])

    # The toast starts shrunk to nothing; the manager scales its panel up for each message.
    toast_panel = node("Panel", place(110, 0, 500, 80),
                       [image(UI + "panel_toast", sliced=True, raycast=False)],
                       [node("Text", stretch(), [text("", 30)])])
    toast_panel["scale"] = [0, 0, 1]
    # The toast has its own drawing order so that it shows above open dialogs.
    toast = node(
        "MessageBox", place(0, 640, W, 80),
        [{"type": "Canvas", "overrideSorting": True, "sortingOrder": 100},
         {"type": "MessageBoxManager",
          "messageBg": ref("MessageBox/Panel", "Image"),
          "messageText": ref("MessageBox/Panel/Text", "Text")}],
        [toast_panel])

    canvas = node(
        "MainCanvas", stretch(),
        [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
        [node("Background", stretch(), [image("SpriteAtlas/Background:bg_main", raycast=False)]),
         money, diamonds, board, coin_effect, recycle_glow, recycle, quick_buy, shop,
         speed_up] + side + [fly_egg, message_line, toast])

    session = [
        audio_manager(),
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
        {"name": "GameController", "components": [{"type": "GameController"}]},
        {"name": "MainCamera", "components": [{"type": "MainCamera"}]},
    ]
    scene = {"objects": [canvas] + session}
    return scene


def write_json(path, tree):
    """Writes one generated scene or template as the committed files hold it, and names it."""
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description="Writes the main scene.")
    parser.add_argument("--out", default=os.path.join(root, "assets", "scenes"),
                        help="folder for Main.json (default: assets/scenes)")
    out_dir = parser.parse_args().out
    os.makedirs(out_dir, exist_ok=True)
    write_json(os.path.join(out_dir, "Main.json"), build())


if __name__ == "__main__":
    main()
