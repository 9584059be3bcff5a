#!/usr/bin/env python3
"""Lists every text of the scenes and dialog templates whose contrast against what lies behind it
is under 4.5:1, and every bold text too small for its strokes to stay open.

    python3 tools/scenes/contrast.py [--all]     # --all prints every text with its ratio

What lies behind a text is the picture of its nearest ancestor with an image (the mean colour of
the sprite's visible pixels, the centre of a 9-slice sprite, times the image's colour), or a flat
colour of enough alpha. An outline or a shadow of enough weight counts as the background: the
text is then measured against it laid over the picture. Texts with no text yet (filled in by the
game) are measured too, since the game writes into them. Exit status 1 when a text falls short.
"""
import json
import os
import sys

PY = "/usr/bin/python3"
try:
    from PIL import Image
except ImportError:  # a Python of its own without Pillow: Debian's has it
    if sys.executable != PY and os.path.exists(PY):
        os.execv(PY, [PY] + sys.argv)
    raise

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")
MIN_RATIO = 4.5
BOLD_MIN = 32
# The framework's sample dialog, which the game never opens.
SKIP = {"SampleDialog.json"}  # synthetic bold below this size fills the counters of dense glyphs (砸)


def hex_colour(c):
    c = c.lstrip("#")
    if len(c) == 6:
        c += "FF"
    return tuple(int(c[i:i + 2], 16) / 255 for i in range(0, 8, 2))


class Sprites:
    def __init__(self):
        self.atlases = {}
        self.means = {}

    def mean(self, ref):
        """Mean colour (r, g, b) and coverage of a sprite "SpriteAtlas/Name:sprite"."""
        if ref in self.means:
            return self.means[ref]
        path, _, name = ref.partition(":")
        atlas = self.atlases.get(path)
        if atlas is None:
            desc = json.load(open(os.path.join(ASSETS, path + ".json"), encoding="utf-8"))
            img = Image.open(os.path.join(ASSETS, os.path.dirname(path), desc["texture"]))
            atlas = self.atlases[path] = (img.convert("RGBA"),
                                          {s["name"]: s for s in desc["sprites"]})
        img, sprites = atlas
        s = sprites.get(name)
        if s is None:
            self.means[ref] = None
            return None
        x, y, w, h = s["x"], s["y"], s["w"], s["h"]
        if s.get("border"):
            left, bottom, right, top = s["border"]
            if w - left - right > 2 and h - top - bottom > 2:
                x, y, w, h = x + left, y + top, w - left - right, h - top - bottom
        px = img.crop((x, y, x + w, y + h)).getdata()
        tot = [0.0, 0.0, 0.0]
        weight = 0.0
        for r, g, b, a in px:
            tot[0] += r * a
            tot[1] += g * a
            tot[2] += b * a
            weight += a
        if weight == 0:
            self.means[ref] = None
            return None
        mean = tuple(t / weight / 255 for t in tot)
        self.means[ref] = (mean, weight / 255 / len(px))
        return self.means[ref]


def luminance(c):
    def lin(v):
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def over(top, alpha, under):
    return tuple(top[i] * alpha + under[i] * (1 - alpha) for i in range(3))


def component(obj, kind):
    for c in obj.get("components", []):
        if c.get("type") == kind:
            return c
    return None


def picture(obj, sprites):
    img = component(obj, "Image")
    if not img:
        return None
    tint = hex_colour(img.get("color", "#FFFFFF"))
    if img.get("sprite"):
        m = sprites.mean(img["sprite"])
        if m and m[1] > 0.3:
            return tuple(m[0][i] * tint[i] for i in range(3))
    elif tint[3] >= 0.6:
        return tint[:3]
    return None


def box(obj):
    """(x0, y0, x1, y1) of a rectangle hung from the parent's top-left corner, else None."""
    r = obj.get("rect", {})
    if r.get("anchorMin") != [0, 1] or r.get("anchorMax") != [0, 1]:
        return None
    (w, h), (x, y), (px, py) = r["sizeDelta"], r["anchoredPosition"], r.get("pivot", [0.5, 0.5])
    return (x - px * w, y - py * h, x + (1 - px) * w, y + (1 - py) * h)


def holds(outer, inner):
    return (outer and inner and outer[0] <= inner[0] + 1 and outer[1] <= inner[1] + 1 and
            inner[2] <= outer[2] + 1 and inner[3] <= outer[3] + 1)


def inside_parent(obj, parent):
    """Whether obj's rectangle lies on its parent's own (a label hung below a button does not)."""
    mine, size = box(obj), parent.get("rect", {}).get("sizeDelta")
    if mine is None or not size:
        return True
    return holds((0, -size[1], size[0], 0), mine)


def background(chain, sprites):
    """What lies behind the text: the nearest picture among its own object, an earlier sibling
    of it or of an ancestor that holds its rectangle, and its ancestors."""
    for depth in range(len(chain) - 1, -1, -1):
        obj = chain[depth]
        on_it = depth == len(chain) - 1 or inside_parent(chain[depth + 1], obj)
        colour = picture(obj, sprites) if on_it else None
        if colour is not None:
            return colour, obj["name"]
        if depth == 0:
            break
        siblings = chain[depth - 1].get("children", [])
        if obj in siblings:
            mine = box(obj)
            for sib in reversed(siblings[:siblings.index(obj)]):
                colour = picture(sib, sprites) if holds(box(sib), mine) else None
                if colour is not None:
                    return colour, sib["name"]
    return None, None


def walk(obj, chain, out, sprites, where):
    chain = chain + [obj]
    text = component(obj, "Text")
    if text:
        bg, behind = background(chain, sprites)
        colour = hex_colour(text.get("color", "#FFFFFF"))
        size = text.get("fontSize", 14)
        effect = component(obj, "Outline") or component(obj, "Shadow")
        measured = None
        if bg is not None:
            fg = over(colour[:3], colour[3], bg)
            measured = ratio(fg, bg)
            if effect:
                e = hex_colour(effect.get("effectColor", "#000000"))
                d = max(abs(v) for v in effect.get("effectDistance", [1, 1]))
                if d >= 1.5 and e[3] >= 0.5:
                    measured = max(measured, ratio(fg, over(e[:3], e[3], bg)))
        out.append({"where": where, "path": "/".join(o.get("name", "?") for o in chain),
                    "text": text.get("text", ""), "size": size, "bold": bool(text.get("bold")),
                    "ratio": measured, "behind": behind})
    for child in obj.get("children", []):
        walk(child, chain, out, sprites, where)
    for c in obj.get("components", []):
        for v in c.values():  # templates carried inside templates (list rows)
            if isinstance(v, dict) and "name" in v and ("children" in v or "components" in v):
                walk(v, chain, out, sprites, where)


def main():
    show_all = "--all" in sys.argv
    sprites = Sprites()
    texts = []
    for folder in ("scenes", "Dialog"):
        for name in sorted(os.listdir(os.path.join(ASSETS, folder))):
            if name in SKIP:
                continue
            tree = json.load(open(os.path.join(ASSETS, folder, name), encoding="utf-8"))
            roots = tree.get("objects") if isinstance(tree, dict) and "objects" in tree else [tree]
            for root in roots:
                walk(root, [], texts, sprites, folder + "/" + name)
    bad = 0
    for t in texts:
        problems = []
        if t["ratio"] is not None and t["ratio"] < MIN_RATIO:
            problems.append("contrast %.1f:1 on %s" % (t["ratio"], t["behind"]))
        if t["bold"] and t["size"] < BOLD_MIN:
            problems.append("bold at %d" % t["size"])
        if problems or show_all:
            ratio_text = "%.1f" % t["ratio"] if t["ratio"] is not None else "?"
            print("%-28s %-60s %5s %3d%s %s %s" % (t["where"], t["path"][-60:], ratio_text,
                                                   t["size"], "b" if t["bold"] else " ",
                                                   repr(t["text"][:16]), "; ".join(problems)))
        bad += bool(problems)
    print("%d texts, %d fall short" % (len(texts), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
