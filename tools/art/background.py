"""The "Background" atlas (the main screen's 720 x 1280 backdrop) and the
"Loading" atlas (the start screens' nest of eggs).

A pastel sky with clouds at the top (where the balance bars sit), soft hills
and a little fence on the horizon, and a mown meadow below that stays calm in
the middle, where the board is drawn, with flowers and grass tufts along the
edges and the bottom.
"""

import math
import random

from PIL import Image, ImageDraw

import paint as P

W, H = 720, 1280
BS = 2  # the backdrop is large and soft: 2x supersampling is plenty
HORIZON = 430


def cloud(img, cx, cy, scale, rng):
    m = P.mask(img.size)
    d = ImageDraw.Draw(m)
    blobs = [(0, 0, 1.0), (-0.9, 0.25, 0.7), (0.95, 0.22, 0.75), (-0.4, -0.35, 0.75), (0.45, -0.3, 0.7), (1.6, 0.4, 0.45), (-1.55, 0.45, 0.45)]
    r0 = 38 * scale * BS
    for bx, by, br in blobs:
        r = r0 * br
        x, y = cx * BS + bx * r0, cy * BS + by * r0
        d.ellipse((x - r, y - r, x + r, y + r), fill=255)
    d.rectangle((cx * BS - 1.9 * r0, cy * BS + 0.25 * r0, cx * BS + 2.0 * r0, cy * BS + 0.85 * r0), fill=0)
    d.rounded_rectangle((cx * BS - 1.95 * r0, cy * BS + 0.1 * r0, cx * BS + 2.0 * r0, cy * BS + 0.8 * r0), radius=0.35 * r0, fill=255)
    P.over(img, P.tinted(P.blur(P.shift(m, 0, 6 * BS), 6 * BS), P.hexc("8fc4f0"), 0.35))
    body = P.Image.new("RGBA", img.size, (0, 0, 0, 0))
    g = P.gradient(img.size, [(0.0, (255, 255, 255)), (1.0, P.hexc("eef4ff"))])
    body = P.clip(g, m)
    under = P.inner_rim(m, 10 * BS, 0, 8 * BS)
    P.over(body, P.tinted(under, P.hexc("cfe0fb"), 0.8))
    P.over(img, body)


def hill(img, base_y, amp, waves, phase, colour, line):
    w, h = img.size
    pts = []
    n = 120
    for i in range(n + 1):
        x = w * i / n
        y = base_y * BS - amp * BS * (0.6 + 0.4 * math.sin(2 * math.pi * (i / n * waves + phase)))
        pts.append((x, y))
    pts += [(w, h), (0, h)]
    m = P.polygon_mask(img.size, pts)
    P.over(img, P.tinted(P.grow(m, 2.5 * BS), line))
    top = min(p[1] for p in pts[: n + 1])
    g = P.gradient((w, int(h - top)), [(0.0, P.lighter(colour, 0.2)), (0.25, colour), (1.0, colour)])
    layer = P.Image.new("RGBA", img.size, (0, 0, 0, 0))
    layer.paste(g, (0, int(top)))
    P.over(img, P.clip(layer, m))


def fence(img, y, colour=P.hexc("f7ddb5"), line=P.hexc("c8956a")):
    m = P.mask(img.size)
    d = ImageDraw.Draw(m)
    w = img.size[0]
    step = 46 * BS
    for k in range(-1, w // step + 2):
        x = k * step + 10 * BS
        d.rounded_rectangle((x, (y - 40) * BS, x + 12 * BS, (y + 6) * BS), radius=5 * BS, fill=255)
        d.polygon([(x, (y - 40) * BS), (x + 6 * BS, (y - 48) * BS), (x + 12 * BS, (y - 40) * BS)], fill=255)
    d.rounded_rectangle((0, (y - 30) * BS, w, (y - 22) * BS), radius=3 * BS, fill=255)
    d.rounded_rectangle((0, (y - 12) * BS, w, (y - 4) * BS), radius=3 * BS, fill=255)
    P.over(img, P.tinted(P.grow(m, 2 * BS), line))
    P.over(img, P.tinted(m, colour))
    P.over(img, P.tinted(P.inner_rim(m, 3 * BS, 2 * BS, 2 * BS), P.darker(colour, 0.2), 0.6))


def flower(img, x, y, r, petal, centre=P.hexc("ffd84d")):
    m = P.mask(img.size)
    d = ImageDraw.Draw(m)
    for i in range(5):
        a = -math.pi / 2 + i * 2 * math.pi / 5
        px, py = x + math.cos(a) * r * 0.62, y + math.sin(a) * r * 0.62
        pr = r * 0.48
        d.ellipse((px - pr, py - pr, px + pr, py + pr), fill=255)
    P.over(img, P.tinted(P.grow(m, 1.6 * BS), P.darker(petal, 0.35)))
    P.over(img, P.tinted(m, petal))
    cr = r * 0.32
    cm = P.ellipse_mask(img.size, (x - cr, y - cr, x + cr, y + cr))
    P.over(img, P.tinted(P.grow(cm, 1.2 * BS), P.hexc("e09a1a")))
    P.over(img, P.tinted(cm, centre))


def tuft(img, x, y, s, colour=P.hexc("7cc46a")):
    m = P.mask(img.size)
    d = ImageDraw.Draw(m)
    for dx, hgt, lean in [(-0.5, 0.8, -0.35), (0.0, 1.1, 0.0), (0.5, 0.75, 0.35)]:
        bx = x + dx * s * 0.6
        d.polygon([(bx - s * 0.18, y), (bx + s * 0.18, y), (bx + lean * s, y - hgt * s)], fill=255)
    P.over(img, P.tinted(m, colour, 0.9))


def backdrop():
    rng = random.Random(7)
    img = Image.new("RGBA", (W * BS, H * BS), (0, 0, 0, 255))
    sky = P.gradient(img.size, [(0.0, P.hexc("9fd6ff")), (0.3, P.hexc("d4efff")), (0.36, P.hexc("f2fbff")), (1.0, P.hexc("f2fbff"))])
    P.over(img, sky)
    # sun glow at the upper right
    P.over(img, P.radial(img.size, (600 * BS, 90 * BS), 260 * BS, (255, 250, 215, 200), (255, 250, 215, 0)))
    for cx, cy, sc in [(120, 120, 1.0), (520, 70, 0.75), (650, 250, 0.9), (300, 300, 0.65), (-10, 330, 0.8)]:
        cloud(img, cx, cy, sc, rng)
    hill(img, HORIZON - 20, 46, 1.3, 0.1, P.hexc("cdeec3"), P.hexc("a9d99a"))
    hill(img, HORIZON + 10, 34, 1.8, 0.55, P.hexc("bde6ab"), P.hexc("96cd86"))
    fence(img, HORIZON + 40)
    # the meadow
    top = (HORIZON + 44) * BS
    meadow = P.gradient((W * BS, H * BS - top), [(0.0, P.hexc("b4e39c")), (1.0, P.hexc("9bd487"))])
    img.paste(meadow, (0, top))
    # mown stripes, very faint, so the board in the middle stays calm
    stripes = P.mask(img.size)
    d = ImageDraw.Draw(stripes)
    band = 90 * BS
    for k in range(-10, 20):
        x = k * band * 2
        d.polygon([(x, top), (x + band, top), (x + band + 600 * BS, H * BS), (x + 600 * BS, H * BS)], fill=255)
    stripes = P.ImageChops.multiply(stripes, P.shift(P.Image.new("L", img.size, 255), 0, top))
    P.over(img, P.tinted(stripes, (255, 255, 255), 0.09))
    # a soft line where the meadow meets the fence
    edge = P.mask(img.size)
    ImageDraw.Draw(edge).rectangle((0, top - 2 * BS, W * BS, top + 6 * BS), fill=255)
    P.over(img, P.tinted(P.blur(edge, 4 * BS), P.hexc("8cc679"), 0.5))
    # decorations along the edges and the bottom
    petals = [P.hexc(c) for c in ("ffb3c8", "fff2a0", "d9c8ff", "ffffff", "ffc9a0", "b8e4ff")]
    spots = []
    for _ in range(40):
        side = rng.random()
        if side < 0.35:
            x = rng.uniform(8, 44)
            y = rng.uniform(HORIZON + 70, 1120)
        elif side < 0.7:
            x = rng.uniform(676, 712)
            y = rng.uniform(HORIZON + 70, 1120)
        else:
            x = rng.uniform(10, 710)
            y = rng.uniform(1170, 1270)
        spots.append((x, y))
    for i, (x, y) in enumerate(spots):
        if i % 3 == 0:
            tuft(img, x * BS, y * BS + 6 * BS, rng.uniform(10, 16) * BS)
        else:
            flower(img, x * BS, y * BS, rng.uniform(7, 10) * BS, petals[i % len(petals)])
    for _ in range(28):
        x, y = rng.uniform(0, W), rng.uniform(HORIZON + 60, H)
        tuft(img, x * BS, y * BS, rng.uniform(6, 10) * BS, P.hexc("a2d98c"))
    return P.reduce(img, W, H).convert("RGBA")


def nest_eggs():
    """Three eggs in a straw nest: the picture for the start and loading screens."""
    import eggs

    w, h = 340, 250
    ss = P.SS
    W, H = w * ss, h * ss
    rng = random.Random(11)

    def straw_layer(box, count, colours, width):
        lay = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        d = ImageDraw.Draw(lay)
        x0, y0, x1, y1 = box
        for _ in range(count):
            cx = rng.uniform(x0, x1)
            cy = rng.uniform(y0, y1)
            ln = rng.uniform(40, 90) * ss
            a = rng.uniform(-0.35, 0.35)
            bend = rng.uniform(-8, 8) * ss
            pts = []
            for k in range(9):
                t = k / 8 - 0.5
                pts.append((cx + math.cos(a) * ln * t, cy + math.sin(a) * ln * t + bend * (1 - 4 * t * t)))
            d.line(pts, fill=P.rgba(colours[rng.randrange(len(colours))]), width=int(width * ss), joint="curve")
        return lay

    straw = [P.hexc(c) for c in ("e8b87a", "d9a060", "f2cc90", "c98a4a")]
    line = P.hexc("9a6234")
    # back of the nest: the inside of the bowl, darker
    back = P.ellipse_mask((W, H), (W * 0.08, H * 0.44, W * 0.92, H * 0.78))
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    sh = P.ellipse_mask((W, H), (W * 0.1, H * 0.8, W * 0.9, H * 0.93))
    P.over(img, P.tinted(P.blur(sh, 8 * ss), (70, 50, 90), 0.3))
    P.over(img, P.tinted(P.grow(back, 3 * ss), line))
    P.over(img, P.tinted(back, P.hexc("b8783e")))
    P.over(img, P.clip(straw_layer((W * 0.1, H * 0.46, W * 0.9, H * 0.7), 60, [P.hexc("a86a34"), P.hexc("c08040")], 3), back))
    back_img = P.reduce(img, w, h)
    # the eggs, big in the middle
    out = back_img.copy()
    for lv, size, x, y in ((17, 150, 22, 18), (48, 186, 77, -12), (9, 150, 168, 20)):
        egg = eggs.make_egg(lv).resize((size, size), Image.LANCZOS)
        out.alpha_composite(egg, (x, y))
    # front rim of the nest, over the eggs' lower part
    front = P.ImageChops.subtract(
        P.ellipse_mask((W, H), (W * 0.02, H * 0.46, W * 0.98, H * 0.97)),
        P.ellipse_mask((W, H), (W * 0.12, H * 0.3, W * 0.88, H * 0.66)),
    )
    fimg = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    P.over(fimg, P.tinted(P.grow(front, 3 * ss), line))
    body = P.clip(P.gradient((W, H), [(0.0, P.hexc("f2cc90")), (0.6, P.hexc("e0a866")), (1.0, P.hexc("c8884a"))]), front)
    P.over(fimg, body)
    P.over(fimg, P.clip(straw_layer((W * 0.04, H * 0.58, W * 0.96, H * 0.92), 140, straw, 3.5), front))
    P.over(fimg, P.tinted(P.inner_rim(front, 10 * ss, 6 * ss, 8 * ss), P.hexc("a86a34"), 0.5))
    out.alpha_composite(P.reduce(fimg, w, h))
    return out


def sprites():
    return [("bg_main", backdrop(), {})]


def loading_sprites():
    """Its own atlas, so the main screen does not hold the start screens' pictures in memory.
    The bar's three pictures are copies of the UI atlas's (names are unique across atlases):
    the loading scene then waits for this small atlas alone, not for the whole UI atlas."""
    import ui

    def entry(name, picture):
        return (name,) + (picture if isinstance(picture, tuple) else (picture, {}))

    return [("nest_eggs", nest_eggs(), {}),
            entry("loading_track", ui.progress_track(120, 28)),
            entry("loading_fill", ui.progress_fill(120, 28)),
            entry("loading_hammer", ui.hammer(128))]
