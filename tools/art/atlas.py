"""Packs sprites into one texture and writes the atlas description.

The description is what the engine's loader reads:
  {"texture": "<Name>.png",
   "sprites": [{"name": ..., "x": ..., "y": ..., "w": ..., "h": ...,
                "border": [l, b, r, t], "pivot": [px, py]}]}
x and y are the sprite's top-left pixel in the texture; border (optional) is
the 9-slice margin in pixels on the left, bottom, right and top; pivot
(optional) is relative to the sprite's size.
"""

import json
import os

from PIL import Image, ImageFilter

PAD = 2  # transparent pixels around each sprite, so filtering never bleeds


def bleed(img):
    """Gives fully transparent pixels the colour of their visible neighbours
    (alpha stays 0). Linear filtering of a scaled sprite mixes edge pixels with
    their transparent neighbours; with black there, light edges get a grey
    fringe, with the neighbours' own colour they stay clean."""
    alpha = img.getchannel("A")
    spread = img.convert("RGBa").filter(ImageFilter.GaussianBlur(2)).convert("RGBA")
    spread.putalpha(0)
    empty = alpha.point(lambda v: 255 if v == 0 else 0)
    return Image.composite(spread, img, empty)


def pack(items, max_width=2048):
    """Shelf packing, tallest first. items: [(name, image, extra)].
    Returns (width, height, [(name, image, extra, x, y)])."""
    order = sorted(items, key=lambda it: (-it[1].size[1], -it[1].size[0], it[0]))
    widest = max(it[1].size[0] for it in order) + 2 * PAD
    # a width that keeps the texture roughly square, but never below the widest sprite
    area = sum((it[1].size[0] + 2 * PAD) * (it[1].size[1] + 2 * PAD) for it in order)
    total = sum(it[1].size[0] + 2 * PAD for it in order)
    width = max(widest, min(max_width, total, int(area**0.5 * 1.15)))
    placed = []
    x = y = shelf_h = 0
    for name, img, extra in order:
        w, h = img.size[0] + 2 * PAD, img.size[1] + 2 * PAD
        if x + w > width:
            x, y = 0, y + shelf_h
            shelf_h = 0
        placed.append((name, img, extra, x + PAD, y + PAD))
        x += w
        shelf_h = max(shelf_h, h)
    height = y + shelf_h
    return width, height, placed


def write(out_dir, name, items):
    names = [it[0] for it in items]
    dupes = {n for n in names if names.count(n) > 1}
    if dupes:
        raise SystemExit("atlas %s: duplicate sprite names %s" % (name, sorted(dupes)))
    width, height, placed = pack(items)
    tex = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    sprites = []
    for sname, img, extra, x, y in placed:
        framed = Image.new("RGBA", (img.size[0] + 2 * PAD, img.size[1] + 2 * PAD), (0, 0, 0, 0))
        framed.paste(img, (PAD, PAD))
        tex.paste(bleed(framed), (x - PAD, y - PAD))
        entry = {"name": sname, "x": x, "y": y, "w": img.size[0], "h": img.size[1]}
        if "border" in extra:
            l, b, r, t = extra["border"]
            # the engine drops a border that leaves no middle to stretch
            if min(l, b, r, t) < 0 or l + r >= img.size[0] or b + t >= img.size[1]:
                raise SystemExit("atlas %s: sprite %s has a border %s too large for %dx%d" % (name, sname, extra["border"], img.size[0], img.size[1]))
            entry["border"] = [l, b, r, t]
        if "pivot" in extra:
            entry["pivot"] = list(extra["pivot"])
        sprites.append(entry)
    order = {n: i for i, n in enumerate(names)}
    sprites.sort(key=lambda s: order[s["name"]])
    os.makedirs(out_dir, exist_ok=True)
    png = os.path.join(out_dir, name + ".png")
    tex.save(png, optimize=True)
    with open(os.path.join(out_dir, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"texture": name + ".png", "sprites": sprites}, f, indent=1)
        f.write("\n")
    return png, width, height
