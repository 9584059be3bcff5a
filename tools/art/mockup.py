#!/usr/bin/env python3
"""Composes a rough main screen from the committed atlases, to judge how the
pictures look together at their real size (not the game's actual layout).

    python3 tools/art/mockup.py /tmp/mockup.png
"""

import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import contact_sheet  # noqa: E402

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def main(argv):
    out_path = argv[0] if argv else "/tmp/mockup.png"
    spr = {}
    borders = {}
    for atlas in ("Background", "UI", "MergeItem"):
        for name, img, border in contact_sheet.load(atlas):
            spr[name] = img
            borders[name] = border

    def put(name, x, y, w=None, h=None):
        img = spr[name]
        if w or h:
            w = w or img.size[0]
            h = h or img.size[1]
            if borders.get(name):
                img = contact_sheet.nine_slice(img, borders[name], (w, h))
            else:
                img = img.resize((w, h), Image.LANCZOS)
        screen.alpha_composite(img, (int(x), int(y)))

    try:
        font = ImageFont.truetype(FONT, 26)
        small = ImageFont.truetype(FONT, 20)
    except OSError:
        font = small = ImageFont.load_default()
    screen = Image.new("RGBA", (720, 1280))
    put("bg_main", 0, 0)
    d = ImageDraw.Draw(screen)

    def text(x, y, s, f=font, fill=(255, 255, 255), stroke=(90, 60, 110)):
        d.text((x, y), s, font=f, fill=fill, stroke_width=2, stroke_fill=stroke)

    # balance bars
    put("bar_balance", 20, 40, 250, 52)
    put("icon_coin", 8, 34)
    text(80, 50, "12.5K")
    put("btn_plus", 228, 44)
    put("bar_balance", 300, 40, 200, 52)
    put("icon_diamond", 288, 34)
    text(360, 50, "320")
    put("bar_balance", 520, 40, 190, 52)
    put("icon_coupon", 508, 34)
    text(580, 50, "8800")
    text(40, 110, "每秒收益 1.2K", small)
    put("btn_settings", 610, 120)
    put("btn_task", 610, 230)
    put("red_dot", 680, 228)
    put("btn_smash", 14, 180)
    put("fly_egg", 150, 200)
    put("btn_speedup", 10, 1010)
    # board
    put("board_panel", 24, 380, 672, 620)
    levels = [1, 2, 0, 5, 9, -1, 17, 25, 33, 41, 49, 51]
    for i, lv in enumerate(levels):
        col, row = i % 3, i // 3
        x, y = 48 + col * 212, 396 + row * 148
        put("slot_highlight" if i == 4 else "slot_empty", x, y, 196, 140)
        if lv > 0:
            put("egg%02d" % lv, x + 28, y - 20, 140, 140)
            put("lv_badge", x + 6, y + 6, 70, 30)
            text(x + 16, y + 6, "LV%d" % lv, small)
        elif lv < 0:
            put("bubble", x + 38, y + 0, 120, 120)
            put("bubble_coin", x + 68, y + 30, 60, 60)
    # bottom buttons
    put("btn_recycle", 40, 1110)
    put("btn_green", 190, 1110, 340, 110)
    put("icon_coin", 230, 1140)
    text(300, 1140, "1.2K LV.5")
    put("btn_shop", 560, 1110)
    put("panel_toast", 220, 900, 280, 56)
    text(290, 910, "无空余位置", small)
    screen.convert("RGB").save(out_path)
    print(out_path)


if __name__ == "__main__":
    main(sys.argv[1:])
