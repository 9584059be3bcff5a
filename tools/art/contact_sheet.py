#!/usr/bin/env python3
"""Renders the committed atlases as a labelled contact sheet for review.

    python3 tools/art/contact_sheet.py /tmp/sheet.png [Atlas ...] [--scale 1.0] [--bg RRGGBB]
                                       [--dir ATLAS_DIR]

It reads the atlas descriptions the same way the game does (texture + sprite
rectangles), so it also catches rectangles that do not match the texture.
9-slice sprites are shown once as cut and once stretched to twice their size.
"""

import json
import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
ATLAS_DIR = os.path.join(ROOT, "assets", "SpriteAtlas")


def nine_slice(img, border, size):
    l, b, r, t = border
    w, h = img.size
    W, H = size
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    xs = [(0, l, 0, l), (l, w - r, l, W - r), (w - r, w, W - r, W)]
    ys = [(0, t, 0, t), (t, h - b, t, H - b), (h - b, h, H - b, H)]
    for sx0, sx1, dx0, dx1 in xs:
        for sy0, sy1, dy0, dy1 in ys:
            if sx1 <= sx0 or sy1 <= sy0 or dx1 <= dx0 or dy1 <= dy0:
                continue
            part = img.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.BILINEAR)
            out.paste(part, (dx0, dy0))
    return out


def load(name, atlas_dir=ATLAS_DIR):
    with open(os.path.join(atlas_dir, name + ".json"), encoding="utf-8") as f:
        desc = json.load(f)
    tex = Image.open(os.path.join(atlas_dir, desc["texture"])).convert("RGBA")
    out = []
    for s in desc["sprites"]:
        x, y, w, h = s["x"], s["y"], s["w"], s["h"]
        if x < 0 or y < 0 or x + w > tex.size[0] or y + h > tex.size[1]:
            raise SystemExit("%s: sprite %s lies outside its texture" % (name, s["name"]))
        out.append((s["name"], tex.crop((x, y, x + w, y + h)), s.get("border")))
    return out


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    scale = 1.0
    bg = (236, 228, 246)
    atlas_dir = ATLAS_DIR
    for i, a in enumerate(argv):
        if a == "--dir":
            atlas_dir = argv[i + 1]
            args.remove(argv[i + 1])
        if a == "--scale":
            scale = float(argv[i + 1])
            args.remove(argv[i + 1])
        if a == "--bg":
            v = argv[i + 1]
            bg = tuple(int(v[k : k + 2], 16) for k in (0, 2, 4))
            args.remove(argv[i + 1])
    out_path = args[0] if args else "/tmp/contact_sheet.png"
    names = args[1:] or sorted(n[:-5] for n in os.listdir(atlas_dir) if n.endswith(".json"))
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
    except OSError:
        font = ImageFont.load_default()
    tiles = []
    for n in names:
        for sname, img, border in load(n, atlas_dir):
            if scale != 1.0:
                img = img.resize((max(1, int(img.size[0] * scale)), max(1, int(img.size[1] * scale))), Image.LANCZOS)
            tiles.append((sname, img))
            if border:
                b = [int(v * scale) for v in border]
                tiles.append((sname + " x2", nine_slice(img, b, (img.size[0] * 2, img.size[1] + img.size[1] // 2))))
    width = 1400
    x = y = row_h = 0
    layout = []
    for sname, img in tiles:
        w, h = img.size[0] + 12, img.size[1] + 24
        if x + w > width:
            x, y, row_h = 0, y + row_h, 0
        layout.append((sname, img, x, y))
        x += w
        row_h = max(row_h, h)
    sheet = Image.new("RGBA", (width, y + row_h), bg + (255,))
    d = ImageDraw.Draw(sheet)
    for sname, img, x, y in layout:
        sheet.alpha_composite(img, (x + 6, y + 4))
        d.text((x + 6, y + img.size[1] + 6), sname, fill=(60, 50, 80), font=font)
    sheet.convert("RGB").save(out_path)
    print(out_path, sheet.size)


if __name__ == "__main__":
    main(sys.argv[1:])
