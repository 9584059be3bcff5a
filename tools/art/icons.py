#!/usr/bin/env python3
"""Draws the application icon at the hicolor theme's usual sizes into packaging/icons/.

    python3 tools/art/icons.py             # packaging/icons/eggidle-<N>.png
    python3 tools/art/icons.py --out DIR   # somewhere else

The board's top egg (golden, winged, crowned) on a warm rounded tile, so the menu shows what the game is
about. Small sizes get their own render from the supersampled picture (not a shrunk 512), and the
output is deterministic like every other generator's.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# make_art re-runs this script with Debian's Python when the one on PATH lacks Pillow.
import make_art  # noqa: E402,F401
import eggs  # noqa: E402
import paint as P  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "packaging", "icons")
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
EGG_LEVEL = 51  # the top egg: gold, wings, a crown and gems
BIG = 512 * P.SS


def tile():
    """The rounded square behind the egg, with a soft sun in its upper half."""
    size = (BIG, BIG)
    inset, radius = 14 * P.SS, 112 * P.SS
    m = P.mask(size)
    ImageDraw.Draw(m).rounded_rectangle((inset, inset, BIG - inset, BIG - inset), radius, fill=255)
    body = P.gradient(size, [(0.0, P.hexc("9fe8ff")), (0.55, P.hexc("52b4f5")), (1.0, P.hexc("2e6fd6"))])
    sun = P.radial(size, (BIG * 0.5, BIG * 0.38), BIG * 0.42, (255, 250, 220, 170), (255, 250, 220, 0))
    P.over(body, sun)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    P.over(img, P.tinted(P.blur(P.shift(m, 0, 6 * P.SS), 8 * P.SS), (20, 40, 90), 0.35))
    P.over(img, P.clip(body, m))
    P.over(img, P.tinted(P.outline_mask(m, 3 * P.SS), P.hexc("2a5cb0"), 0.6))
    return img


def icon_master():
    img = tile()
    egg = eggs.make_egg(EGG_LEVEL, size=int(BIG * 0.86))
    off = (BIG - egg.size[0]) // 2
    P.over(img, egg, (off, off + int(BIG * 0.02)))
    return img


def main(argv):
    out = OUT
    if "--out" in argv:
        i = argv.index("--out")
        if i + 1 >= len(argv):
            raise SystemExit("icons: --out needs a folder")
        out = argv[i + 1]
    os.makedirs(out, exist_ok=True)
    master = icon_master()
    for n in SIZES:
        path = os.path.join(out, "eggidle-%d.png" % n)
        P.reduce(master, n, n).save(path, optimize=True)
        print(path)


if __name__ == "__main__":
    main(sys.argv[1:])
