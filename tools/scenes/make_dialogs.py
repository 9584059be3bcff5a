#!/usr/bin/env python3
"""Writes the shop's and the offers' dialog templates under assets/Dialog/.

ShopDialog (with its row template ShopRowPrefab), SpeedUpDialog, FreeVideoUpgradeDialog and
NewLevelItemDialog. Each dialog is a root with its own canvas (drawn above the main screen), a
dimming background, the dialog component and a "Content" panel; every field the game's code
names is bound under that name. Run `python3 tools/scenes/make_dialogs.py` after editing
(`--out DIR` writes elsewhere).

Positions use the same helpers as the main scene: `place` is the top-left corner and size inside
the parent (y down), `centred` the centre's offset from the parent's centre (y up).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_main_scene import (UI, EGGS, centred, image, node, outline, place, ref, stretch,  # noqa: E402
                             text, write_json)

DIALOG_ORDER = 10            # above the main screen's canvas, below the toast
DIM = "#00000099"
BROWN = "#7A4A22"
CREAM = "#FFF6DE"


# The dark ring of a white label on a button: neutral, so it reads on every face and on the grey
# one a button shows while it cannot be used.
LABEL_OUTLINE = "#1E1E2AA6"
TITLE_OUTLINE = "#9C2350E6"
BADGE_OUTLINE = "#8A3300E6"  # on the orange level badge  # the pink ribbon's own deep tone, so white titles read on it


def button(name, rect, sprite, label, size=30, children=(), active=True):
    # A button that cannot be used now turns grey (not merely paler), its label still readable.
    return node(name, rect,
                [image(UI + sprite, sliced=True),
                 {"type": "Button", "disabledSprite": UI + "btn_grey",
                  "colors": {"disabled": "#FFFFFF"}}],
                list(children) + ([node("Label", stretch(),
                                        [text(label, size, bold=True),
                                         outline(LABEL_OUTLINE, 2.0)])]
                                  if label else []),
                active=active)


def icon_label(icon, label, bw, bh, size=30):
    """The face of a bw x bh button with an icon at its left and a label beside it."""
    return [node("Icon", place(40, (bh - 56) // 2, 56, 56), [image(UI + icon, raycast=False)]),
            node("Label", place(100, 0, bw - 120, bh), [text(label, size, bold=True),
                                                         outline(LABEL_OUTLINE, 2.5)])]


def row_rect(w, h):
    """Rectangle of a w x h list row, hung from the top centre: its parent's layout places it."""
    return {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "sizeDelta": [w, h]}


def close_button(path_hint, x, y):
    return node("CloseBtn", place(x, y, 64, 64), [image(UI + "btn_close"), {"type": "Button"}])


def title(label, width):
    return node("Title", place((width - 300) // 2, -30, 300, 82),
                [image(UI + "dialog_title", sliced=True, raycast=False)],
                [node("TitleText", stretch(), [text(label, 36, bold=True),
                                                outline(TITLE_OUTLINE, 2.5)])])


def dialog(name, component, content_rect, content_children, order=DIALOG_ORDER):
    return node(name, stretch(),
                [{"type": "Canvas", "sortingOrder": order}, {"type": "GraphicRaycaster"},
                 image(color=DIM), component],
                [node("Content", content_rect, [image(UI + "dialog_frame", sliced=True)],
                      content_children)])


# ---- the shop -------------------------------------------------------------------------------

CELL_W, CELL_H = 280, 320
ROW_W, ROW_GAP = 580, 20


def shop_cell(i):
    base = f"Cell{i}"
    x = i * (CELL_W + ROW_GAP)
    price = node("Price", place(20, 196, CELL_W - 40, 40), [],
                 [node("PriceTypeImg", place(40, 2, 36, 36),
                       [image(UI + "icon_coin", raycast=False)]),
                  node("PriceText", place(80, 0, 150, 40),
                       [text("0", 28, color=BROWN, align="MiddleLeft", bold=True)])])
    return node(
        base, place(x, 0, CELL_W, CELL_H),
        [image(UI + "panel_cell", sliced=True, raycast=False),
         {"type": "ShopCellItem",
          "eggImg": ref(f"{base}/EggImg", "Image"),
          "eggImgUIEffect": ref(f"{base}/EggImg", "ColorEffect"),
          "eggNameText": ref(f"{base}/EggNameText", "Text"),
          "lvImg": ref(f"{base}/LvImg", "Image"),
          "lvText": ref(f"{base}/LvImg/LvText", "Text"),
          "buyBtn": ref(f"{base}/BuyBtn", "Button"),
          "priceTypeImg": ref(f"{base}/Price/PriceTypeImg", "Image"),
          "priceMoneySprite": UI + "icon_coin",
          "priceDiamondSprite": UI + "icon_diamond",
          "priceText": ref(f"{base}/Price/PriceText", "Text"),
          "lockBtn": ref(f"{base}/LockBtn", "Button"),
          "moreImg": ref(f"{base}/MoreImg", "Image")}],
        [node("EggImg", place((CELL_W - 140) // 2, 14, 140, 140),
              [image(EGGS + "egg01", raycast=False), {"type": "ColorEffect"}]),
         node("LvImg", place(12, 12, 80, 34), [image(UI + "lv_badge", sliced=True, raycast=False)],
              [node("LvText", stretch(), [text("Lv1", 24), outline(BADGE_OUTLINE, 2.0)])]),
         node("EggNameText", place(10, 156, CELL_W - 20, 38),
              [text("", 26, color=BROWN, bold=True)]),
         price,
         button("BuyBtn", place(35, 244, CELL_W - 70, 64), "btn_green", "购买", 30),
         button("LockBtn", place(35, 244, CELL_W - 70, 64), "btn_grey", "未解锁", 28,
                children=[node("LockIcon", place(14, 10, 40, 40),
                               [image(UI + "icon_lock", raycast=False)])],
                active=False),
         node("MoreImg", place((CELL_W - 160) // 2, 40, 160, 160),
              [image(EGGS + "egg_more", raycast=False)],
              [node("MoreText", place(-40, 176, 240, 40),
                    [text("敬请期待", 28, color=BROWN, bold=True)])],
              active=False)])


def shop_row():
    return node("ShopRowPrefab", row_rect(ROW_W, CELL_H),
                [{"type": "ShopRowItem",
                  "itemList": [ref("Cell0", "ShopCellItem"), ref("Cell1", "ShopCellItem")]}],
                [shop_cell(0), shop_cell(1)])


def shop_dialog():
    w, h = 660, 1060
    money = node("Money", place((w - 300) // 2, 66, 300, 56),
                 [image(UI + "bar_balance", sliced=True, raycast=False)],
                 [node("Icon", place(-6, -6, 68, 68), [image(UI + "icon_coin", raycast=False)]),
                  node("MoneyText", place(66, 0, 220, 56),
                       [text("0", 30, align="MiddleLeft"), outline(LABEL_OUTLINE, 2.0)])])
    lst = node("List", place(30, 140, w - 60, h - 170),
               [image(UI + "panel", sliced=True, color="#F3DDB4", raycast=True),
                {"type": "ScrollRect", "content": ref("Content/List/Viewport/Content",
                                                      "RectTransform"),
                 "viewport": ref("Content/List/Viewport", "RectTransform"),
                 "horizontal": False, "vertical": True, "movementType": "Elastic"},
                {"type": "ListView", "scrollRect": ref("Content/List", "ScrollRect"),
                 "itemSpacing": 16, "paddingTop": 12, "paddingBottom": 12,
                 "itemTemplates": {"ShopRowPrefab": "Dialog/ShopRowPrefab"}}],
               [node("Viewport", {"stretch": True, "sizeDelta": [-12, -12]},
                     [{"type": "RectMask"}],
                     [node("Content", place(0, 0, w - 72, 0), [])])])
    return dialog(
        "ShopDialog",
        {"type": "ShopDialog", "destroyOnClose": False, "closeByBack": True,
         "loopListView": ref("Content/List", "ListView"),
         "moneyText": ref("Content/Money/MoneyText", "Text"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, -20, w, h),
        [title("蛋蛋商店", w), money, lst, close_button("Content", w - 54, -14)])


# ---- the speed-up ---------------------------------------------------------------------------

def speed_up_dialog():
    w, h = 600, 760
    return dialog(
        "SpeedUpDialog",
        {"type": "SpeedUpDialog", "destroyOnClose": False, "closeByBack": True,
         "closeBtn": ref("Content/CloseBtn", "Button"),
         "buyBtn": ref("Content/BuyBtn", "Button"),
         "videoBtn": ref("Content/VideoBtn", "Button")},
        centred(0, 0, w, h),
        [title("产出加速", w),
         node("Art", place((w - 240) // 2, 80, 240, 240),
              [image(UI + "art_speedup", raycast=False)]),
         node("Desc", place(30, 330, w - 60, 100),
              [text("所有蛋的产出翻倍！", 34, color=BROWN, bold=True)]),
         button("BuyBtn", place(90, 450, w - 180, 96), "btn_yellow", "", 30,
                children=icon_label("icon_diamond", "300  加速1分钟", w - 180, 96)),
         button("VideoBtn", place(90, 570, w - 180, 96), "btn_green", "", 30,
                children=icon_label("icon_video", "免费加速200秒", w - 180, 96)),
         close_button("Content", w - 54, -14)])


# ---- the offers -----------------------------------------------------------------------------

def egg_column(n, x):
    return [node(f"EggImg{n}", place(x, 110, 180, 180),
                 [image(EGGS + "egg01", raycast=False)]),
            node(f"EggLV{n}", place(x + 40, 280, 100, 36),
                 [image(UI + "lv_badge", sliced=True, raycast=False)],
                 [node("Text", stretch(), [text("LV1", 24), outline(BADGE_OUTLINE, 2.0)])]),
            node(f"EggName{n}", place(x - 30, 322, 240, 40),
                 [text("", 28, color=BROWN, bold=True)])]


def free_upgrade_dialog():
    w, h = 600, 620
    children = [title("免费升级", w)]
    children += egg_column(1, 50)
    children += [node("Arrow", place((w - 64) // 2, 170, 64, 64),
                      [image(UI + "icon_arrow_right", raycast=False)])]
    children += egg_column(2, w - 230)
    children += [
        node("TitleText", place(30, 380, w - 60, 60),
             [text("看视频，蛋蛋免费升一级！", 30, color=BROWN, bold=True)]),
        button("VideoBtn", place(110, 470, w - 220, 96), "btn_green", "", 30,
               children=[node("Icon", place(36, 20, 56, 56),
                              [image(UI + "icon_video", raycast=False)]),
                         node("Label", place(96, 0, w - 340, 96),
                              [text("免费升级", 32, bold=True), outline(LABEL_OUTLINE, 2.5)])]),
        close_button("Content", w - 54, -14)]
    return dialog(
        "FreeVideoUpgradeDialog",
        {"type": "FreeVideoUpgradeDialog", "destroyOnClose": False, "closeByBack": True,
         "titleText": ref("Content/TitleText", "Text"),
         "videoBtn": ref("Content/VideoBtn", "Button"),
         "eggImg1": ref("Content/EggImg1", "Image"),
         "eggName1": ref("Content/EggName1", "Text"),
         "eggLV1": ref("Content/EggLV1/Text", "Text"),
         "eggImg2": ref("Content/EggImg2", "Image"),
         "eggName2": ref("Content/EggName2", "Text"),
         "eggLV2": ref("Content/EggLV2/Text", "Text"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, 0, w, h), children)


def new_level_dialog():
    w, h = 600, 640
    return dialog(
        "NewLevelItemDialog",
        # Destroyed on close: the free try is granted when the dialog is made, once per level.
        {"type": "NewLevelItemDialog", "destroyOnClose": True, "closeByBack": True,
         "claimBtn": ref("Content/ClaimBtn", "Button"),
         "lvText": ref("Content/LvBadge/LvText", "Text"),
         "eggImg": ref("Content/EggImg", "Image"),
         "closeBtn": ref("Content/CloseBtn", "Button")},
        centred(0, 40, w, h),
        [title("解锁新蛋", w),
         node("Glow", place((w - 320) // 2, 70, 320, 320), [image(UI + "fx_rays", raycast=False)]),
         node("EggImg", place((w - 220) // 2, 120, 220, 220),
              [image(EGGS + "egg01", raycast=False)]),
         node("LvBadge", place((w - 120) // 2, 350, 120, 42),
              [image(UI + "lv_badge", sliced=True, raycast=False)],
              [node("LvText", stretch(), [text("LV1", 28), outline(BADGE_OUTLINE, 2.0)])]),
         node("Gift", place(30, 410, w - 60, 50),
              [text("获得一次免费砸蛋机会", 30, color=BROWN, bold=True)]),
         button("ClaimBtn", place(130, 490, w - 260, 96), "btn_yellow", "去砸蛋", 34),
         close_button("Content", w - 54, -14)])


def scroll_list(path, name, rect, components=(), active=True, well="#F3DDB4"):
    """A vertical scroll list on a pale well whose "Viewport/Content" stacks its rows from the
    top; `path` is the list's parent's path in the template, `components` go after the scroll
    rectangle."""
    full = f"{path}/{name}"
    return node(
        name, rect,
        [image(UI + "panel", sliced=True, color=well),
         {"type": "ScrollRect", "content": ref(f"{full}/Viewport/Content", "RectTransform"),
          "viewport": ref(f"{full}/Viewport", "RectTransform"),
          "horizontal": False, "vertical": True, "movementType": "Elastic"}] + list(components),
        [node("Viewport", {"stretch": True, "sizeDelta": [-12, -12]}, [{"type": "RectMask"}],
              [node("Content", {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                "sizeDelta": [0, 0]},
                    [{"type": "VerticalLayoutGroup", "spacing": 12, "padding": [0, 0, 10, 10],
                      "childAlignment": "UpperCenter", "childControlWidth": False,
                      "childControlHeight": False, "childForceExpandWidth": False,
                      "childForceExpandHeight": False},
                     {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}])])],
        active=active)


def write_templates(description, outputs):
    """Writes each template of `outputs` (name -> node tree) as <name>.json into the folder the
    command line's --out names (default assets/Dialog) and prints the paths."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", default=os.path.join(root, "assets", "Dialog"),
                        help="folder for the templates (default: assets/Dialog)")
    out_dir = parser.parse_args().out
    os.makedirs(out_dir, exist_ok=True)
    for name, tree in outputs.items():
        write_json(os.path.join(out_dir, name + ".json"), tree)


def main():
    write_templates("Writes the dialog templates.",
                    {"ShopDialog": shop_dialog(), "ShopRowPrefab": shop_row(),
                     "SpeedUpDialog": speed_up_dialog(),
                     "FreeVideoUpgradeDialog": free_upgrade_dialog(),
                     "NewLevelItemDialog": new_level_dialog()})


if __name__ == "__main__":
    main()
