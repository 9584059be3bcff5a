"""The 51 egg levels and the other pictures of the "MergeItem" atlas.

Each egg is drawn after its name (a strawberry egg is red with seeds, a lemon
egg yellow), and the five tiers of ten levels add something visible as they
climb: patterns, then a shine, then a gold band with a gem, then crowns, and at
the top glow, wings, halos and rays. Eggs grow slightly with the level so that
a higher egg also looks bigger.
"""

import math
import random

from PIL import Image, ImageDraw

import paint as P
from paint import SS

CELL = 160  # final size of one egg picture
GOLD = [(0.0, P.hexc("fff6c4")), (0.35, P.hexc("ffd84d")), (0.7, P.hexc("f4ad1f")), (1.0, P.hexc("cf7f0c"))]
GOLD_LINE = P.hexc("b86e08")



def egg_points(cx, cy, rx, ry, k=0.13, n=240):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        y = -math.cos(t)
        x = math.sin(t) * (1.0 + k * y)
        pts.append((cx + rx * x, cy + ry * y))
    return pts


class Egg:
    """Geometry of one egg inside a CELL x CELL picture (all in SS units)."""

    def __init__(self, height, crown=0.0, bottom=CELL - 12):
        s = CELL * SS
        self.size = (s, s)
        top_room = crown * height
        self.ry = height * SS / 2.0
        self.rx = self.ry * 0.78
        bottom = bottom * SS
        self.cx = s / 2.0
        self.cy = bottom - self.ry
        if top_room > 0:
            # keep the crown inside the picture
            min_top = top_room * SS + 4 * SS
            if self.cy - self.ry < min_top:
                self.cy = min_top + self.ry
        self.top = self.cy - self.ry
        self.bottom = self.cy + self.ry
        self.mask = P.polygon_mask(self.size, egg_points(self.cx, self.cy, self.rx, self.ry))

    def y(self, f):
        """Vertical position at fraction f of the egg's height (0 = top)."""
        return self.top + f * 2 * self.ry

    def half_width(self, f):
        y = f * 2 - 1
        if abs(y) >= 1:
            return 0.0
        return self.rx * math.sqrt(1 - y * y) * (1 + 0.13 * y)


# ---------------------------------------------------------------- patterns


def layer(e):
    return Image.new("RGBA", e.size, (0, 0, 0, 0))


def dot(d, x, y, r, c):
    d.ellipse((x - r, y - r, x + r, y + r), fill=P.rgba(c))


def scatter(e, rng, count, rmin, rmax, margin=0.9, tries=600):
    """Non-overlapping spot positions inside the egg."""
    spots = []
    for _ in range(tries):
        if len(spots) >= count:
            break
        f = rng.uniform(0.08, 0.95)
        hw = e.half_width(f) * margin
        if hw <= 0:
            continue
        x = e.cx + rng.uniform(-hw, hw)
        y = e.y(f)
        r = rng.uniform(rmin, rmax) * SS
        if all(math.hypot(x - sx, y - sy) > (r + sr) * 1.15 for sx, sy, sr in spots):
            spots.append((x, y, r))
    return spots


def heart_points(cx, cy, r, n=80):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * r / 16.0, cy + y * r / 16.0))
    return pts


def band_mask(e, f0, f1, edge="straight", teeth=7, amp=0.035, phase=0.0):
    """A horizontal band across the egg between fractions f0 and f1 with a
    straight, zigzag, wavy or scalloped edge."""
    w, h = e.size
    y0, y1 = e.y(f0), e.y(f1)
    a = amp * 2 * e.ry
    n = 96

    def edge_y(base, i, sign):
        x = i / n
        if edge == "zigzag":
            p = (x * teeth + phase) % 1.0
            return base + sign * a * (abs(p - 0.5) * 4 - 1)
        if edge == "wavy":
            return base + sign * a * math.sin((x * teeth + phase) * 2 * math.pi)
        if edge == "scallop":
            p = (x * teeth + phase) % 1.0
            return base - a * (1 - (2 * p - 1) ** 2) ** 0.5 * 1.6 + a
        return base

    top = [(w * i / n, edge_y(y0, i, 1)) for i in range(n + 1)]
    bot = [(w * i / n, edge_y(y1, i, -1)) for i in range(n, -1, -1)]
    return P.polygon_mask(e.size, top + bot)


def gold_fill(e, m, f0=0.0, f1=1.0):
    w, h = e.size
    y0, y1 = int(e.y(f0)), int(e.y(f1))
    lay = layer(e)
    g = P.gradient((w, max(1, y1 - y0)), GOLD)
    lay.paste(g, (0, y0))
    lay = P.clip(lay, m)
    # thin bright line along the top edge and a darker one along the bottom
    top_line = P.ImageChops.subtract(m, P.shift(m, 0, 2.5 * SS))
    bot_line = P.ImageChops.subtract(m, P.shift(m, 0, -2.5 * SS))
    P.over(lay, P.tinted(top_line, (255, 252, 225), 0.85))
    P.over(lay, P.tinted(bot_line, GOLD_LINE, 0.7))
    return lay


def gold_fill_plain(m):
    """Gold with a vertical gradient over the mask's own extent."""
    bbox = m.getbbox()
    lay = Image.new("RGBA", m.size, (0, 0, 0, 0))
    if not bbox:
        return lay
    g = P.gradient((bbox[2] - bbox[0], max(1, bbox[3] - bbox[1])), GOLD)
    lay.paste(g, (bbox[0], bbox[1]))
    return P.clip(lay, m)


def gem(size, cx, cy, r, colour, kind="round"):
    """A small faceted gem with outline and sparkle."""
    c = P.hexc(colour) if isinstance(colour, str) else colour
    if kind == "round":
        m = P.ellipse_mask(size, (cx - r, cy - r, cx + r, cy + r))
    elif kind == "rhomb":
        m = P.polygon_mask(size, [(cx, cy - r * 1.2), (cx + r, cy), (cx, cy + r * 1.2), (cx - r, cy)])
    elif kind == "heart":
        m = P.polygon_mask(size, heart_points(cx, cy + r * 0.1, r * 1.1))
    else:  # drop / teardrop
        pts = []
        for i in range(60):
            t = 2 * math.pi * i / 60
            pts.append((cx + r * math.sin(t) * (1 - math.cos(t)) * 0.55, cy - r * 1.1 * math.cos(t)))
        m = P.polygon_mask(size, pts)
    out = P.shaded_shape(
        m,
        c,
        outline=P.darker(c, 0.45),
        outline_w=max(2, r * 0.16),
        top=P.lighter(c, 0.55),
        bottom=P.shade(c, -0.2, 0.1),
        rim=0.5,
        highlight=0.8,
    )
    # facet: a lighter upper-left triangle and a sparkle
    d = ImageDraw.Draw(out)
    s = r * 0.32
    d.ellipse((cx - r * 0.5 - s * 0.5, cy - r * 0.55 - s * 0.5, cx - r * 0.5 + s * 0.5, cy - r * 0.55 + s * 0.5), fill=(255, 255, 255, 230))
    return out


def crown(size, cx, base_y, width, points=3, gems_colour="ff4f7b", tall=0.62):
    """A golden crown standing on base_y, centred on cx."""
    w = width
    h = w * tall
    band_h = h * 0.32
    left, right = cx - w / 2, cx + w / 2
    # outer tips flare a little beyond the band; the middle tip is the tallest
    n = points
    flare = w * 0.1
    valley_y = base_y - band_h * 1.05
    spikes = []
    for i in range(n):
        x_tip = (left - flare) + i * (w + 2 * flare) / (n - 1)
        mid = abs(i - (n - 1) / 2) / ((n - 1) / 2)
        y_tip = base_y - h * (1.0 - 0.14 * mid)
        spikes.append((x_tip, y_tip))
        if i < n - 1:
            x_next = (left - flare) + (i + 1) * (w + 2 * flare) / (n - 1)
            spikes.append(((x_tip + x_next) / 2, valley_y))
    poly = [(right, base_y), (left, base_y)] + spikes
    m = P.polygon_mask(size, poly)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    P.over(out, P.tinted(P.grow(m, 2.6 * SS), GOLD_LINE))
    bbox = m.getbbox()
    g = P.gradient((bbox[2] - bbox[0], bbox[3] - bbox[1]), GOLD)
    body = Image.new("RGBA", size, (0, 0, 0, 0))
    body.paste(g, (bbox[0], bbox[1]))
    P.over(out, P.clip(body, m))
    P.paint_shading(out, m, P.hexc("f4ad1f"), rim=0.45, highlight=0.6)
    # band line
    d = ImageDraw.Draw(out)
    d.line([(left, base_y - band_h), (right, base_y - band_h)], fill=P.rgba(GOLD_LINE, 200), width=int(1.6 * SS))
    # balls on the tips
    for x_tip, y_tip in spikes[::2]:
        r = w * 0.075
        P.over(out, gem(size, x_tip, y_tip - r * 0.3, r, "fff2b0"))
    # gems on the band
    nb = 1 if points <= 3 else (3 if points <= 5 else 5)
    for i in range(nb):
        gx = cx + (i - (nb - 1) / 2) * (w / (nb + 0.6))
        kind = "rhomb" if i % 2 == 0 else "round"
        P.over(out, gem(size, gx, base_y - band_h / 2, band_h * 0.36, gems_colour, kind))
    return out


def rotated_ellipse(cx, cy, rx, ry, angle, n=72):
    ca, sa = math.cos(angle), math.sin(angle)
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def wing(size, root_x, root_y, span, flip=False, colour=(255, 255, 255)):
    """A small feathered wing raised up and outwards from its root (to the
    left, or to the right when flipped): three rounded feathers of falling
    length fanned under a rounded shoulder."""
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    m = P.mask(size)
    d = ImageDraw.Draw(m)
    sgn = 1 if flip else -1
    feathers = [(1.0, -0.62), (0.82, -0.3), (0.62, 0.02)]  # (length, angle below the horizontal)
    for length, ang in feathers:
        L = span * length
        a = ang if flip else math.pi - ang
        cx = root_x + math.cos(a) * L * 0.5
        cy = root_y + math.sin(a) * L * 0.5
        d.polygon(rotated_ellipse(cx, cy, L * 0.5, span * 0.15, a), fill=255)
    d.ellipse((root_x - span * 0.24, root_y - span * 0.3, root_x + span * 0.24, root_y + span * 0.18), fill=255)
    line = P.hexc("8fb4e8")
    body = P.shaded_shape(m, colour, outline=line, outline_w=2.4 * SS, top=(255, 255, 255), bottom=P.hexc("dce9ff"), rim=0.45, highlight=0.2)
    P.over(out, body)
    # feather separations
    d2 = ImageDraw.Draw(out)
    for length, ang in feathers[1:]:
        L = span * length
        a = (ang - 0.16) if flip else math.pi - (ang - 0.16)
        x0, y0 = root_x + math.cos(a) * span * 0.22, root_y + math.sin(a) * span * 0.22
        x1, y1 = root_x + math.cos(a) * L * 0.8, root_y + math.sin(a) * L * 0.8
        d2.line([(x0, y0), (x1, y1)], fill=P.rgba(line, 170), width=int(1.6 * SS))
    return out


# ---------------------------------------------------------------- the 51 designs
#
# Every level is drawn after its name (egg row names of assets/config/upgradeItem.csv), and the
# tiers add something that shows from across the board:
#   1-10  fruit and first patterns: the pattern alone
#   11-20 sky and nature: the pattern, and a shine (a glint and a brighter gloss)
#   21-30 treasures: shine, and a gold band set with a gem
#   31-40 metals and the cosmos: shine, and a crown that grows with the level
#   41-51 legends: a bigger crown, a glow around the egg, wings from 46, a halo and rays from 49
# Neighbours differ in hue as well as pattern, so two adjacent levels never look alike.


def leaf_points(x, y, length, width, angle, n=40):
    """A pointed leaf from its stem at (x, y) along `angle` (radians, 0 = right, y down)."""
    ca, sa = math.cos(angle), math.sin(angle)
    pts = []
    for i in range(n + 1):
        t = i / n
        pts.append((t * length, math.sin(t * math.pi) * width / 2))
    for i in range(n, -1, -1):
        t = i / n
        pts.append((t * length, -math.sin(t * math.pi) * width / 2))
    return [(x + px * ca - py * sa, y + px * sa + py * ca) for px, py in pts]


def leaf(size, x, y, length, width, angle, colour, vein=True):
    m = P.polygon_mask(size, leaf_points(x, y, length, width, angle))
    c = P.hexc(colour)
    out = P.shaded_shape(m, c, outline=P.darker(c, 0.45), outline_w=2.2 * SS, rim=0.3, highlight=0.3)
    if vein:
        d = ImageDraw.Draw(out)
        d.line([(x, y), (x + math.cos(angle) * length * 0.8, y + math.sin(angle) * length * 0.8)],
               fill=P.rgba(P.darker(c, 0.3), 200), width=int(1.4 * SS))
    return out


def dots(e, rng, d, count, rmin, rmax, colour, margin=0.9):
    for x, y, r in scatter(e, rng, count, rmin, rmax, margin):
        dot(d, x, y, r, P.hexc(colour) if isinstance(colour, str) else colour)


def seed(d, x, y, r, colour):
    """A small teardrop seed pointing up."""
    pts = []
    for i in range(24):
        t = 2 * math.pi * i / 24
        pts.append((x + r * 0.55 * math.sin(t) * (1 + math.cos(t)) * 0.7, y - r * math.cos(t)))
    d.polygon(pts, fill=P.rgba(P.hexc(colour)))


def wavy_band(e, f0, f1, teeth=4, amp=0.02, phase=0.0):
    return band_mask(e, f0, f1, "wavy", teeth=teeth, amp=amp, phase=phase)


def bolt_points(x, y, s):
    return [(x - 0.2 * s, y - s), (x + 0.45 * s, y - s), (x + 0.1 * s, y - 0.15 * s),
            (x + 0.5 * s, y - 0.15 * s), (x - 0.35 * s, y + s), (x - 0.05 * s, y + 0.05 * s),
            (x - 0.45 * s, y + 0.05 * s)]


def snowflake(d, x, y, r, colour, width):
    c = P.rgba(P.hexc(colour) if isinstance(colour, str) else colour)
    for k in range(3):
        a = k * math.pi / 3
        dx, dy = math.cos(a) * r, math.sin(a) * r
        d.line([(x - dx, y - dy), (x + dx, y + dy)], fill=c, width=width)
        for sgn in (1, -1):
            bx, by = x + sgn * dx * 0.6, y + sgn * dy * 0.6
            for b in (a + 0.8, a - 0.8):
                d.line([(bx, by), (bx + sgn * math.cos(b) * r * 0.35, by + sgn * math.sin(b) * r * 0.35)],
                       fill=c, width=max(1, int(width * 0.8)))


def facets(e, lay, base, n=7, light=0.45, dark=0.25):
    """A cut-stone look: triangles fanned from two points, alternately lighter and darker."""
    d = ImageDraw.Draw(lay)
    top = (e.cx + e.rx * 0.1, e.y(0.28))
    bot = (e.cx - e.rx * 0.05, e.y(0.74))
    w = e.size[0]
    xs = [e.cx - e.rx * 1.3 + 2.6 * e.rx * i / n for i in range(n + 1)]
    for i in range(n):
        for anchor, edge_y, k in ((top, e.top - 10 * SS, 0), (bot, e.bottom + 10 * SS, 1)):
            c = P.lighter(base, light) if (i + k) % 2 == 0 else P.darker(base, dark)
            d.polygon([anchor, (xs[i], edge_y), (xs[i + 1], edge_y)], fill=P.rgba(c, 150))
    # the girdle between the two fans
    mid = [(xs[i], e.y(0.5) + (6 * SS if i % 2 else -6 * SS)) for i in range(n + 1)]
    for i in range(n):
        c = P.lighter(base, 0.25) if i % 2 else P.darker(base, 0.12)
        d.polygon([top, mid[i], mid[i + 1]], fill=P.rgba(c, 90))
        d.polygon([bot, mid[i], mid[i + 1]], fill=P.rgba(c, 90))
    del w


def scales(e, lay, colour, rows=7, light=0.3):
    """Overlapping round scales, row by row from the top, for dragons and the qilin."""
    d = ImageDraw.Draw(lay)
    c = P.hexc(colour)
    r = e.rx / 3.4
    y = e.top + r * 0.6
    row = 0
    while y < e.bottom + r:
        off = (row % 2) * r
        x = e.cx - e.rx * 1.4 + off
        while x < e.cx + e.rx * 1.4:
            d.ellipse((x - r, y - r, x + r, y + r), fill=P.rgba(P.darker(c, 0.28)))
            d.ellipse((x - r * 0.82, y - r * 0.95, x + r * 0.82, y + r * 0.7), fill=P.rgba(P.lighter(c, light)))
            x += 2 * r
        y += r * 1.1
        row += 1


def swirl(e, lay, rng, colours, blobs=9, alpha=150, blur_r=9):
    """Soft coloured clouds (nebula, aurora, amber, jade): blurred blobs clipped later."""
    m = Image.new("RGBA", e.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(m)
    for i in range(blobs):
        f = rng.uniform(0.1, 0.9)
        hw = e.half_width(f)
        x = e.cx + rng.uniform(-hw, hw)
        y = e.y(f)
        r = rng.uniform(12, 22) * SS
        d.ellipse((x - r, y - r * 0.7, x + r, y + r * 0.7), fill=P.rgba(P.hexc(colours[i % len(colours)]), alpha))
    P.over(lay, P.blur(m, blur_r * SS))


def sky_stars(e, rng, d, count, colour=(255, 255, 240), rmin=1.2, rmax=2.6):
    for x, y, r in scatter(e, rng, count, rmin, rmax, tries=900):
        dot(d, x, y, r, colour)


def design(level, e, rng):
    """(base colour, pattern layer, extras) of the egg of `level`."""
    lay = layer(e)
    d = ImageDraw.Draw(lay)
    ex = {}
    w, h = e.size
    top = layer(e)  # drawn over the egg, unclipped (stems, leaves)

    def tint(m, c, a=1.0):
        P.over(lay, P.tinted(m, P.hexc(c) if isinstance(c, str) else c, a))

    if level == 1:  # 小白蛋: the plain white egg everything starts from
        base = "fffaf0"
    elif level == 2:  # 斑点蛋: cream with brown speckles and spots
        base = "f6e7c8"
        dots(e, rng, d, 9, 6.5, 9.5, "b07a48")
        dots(e, rng, d, 14, 2.5, 3.5, "c99a6a")
    elif level == 3:  # 草莓蛋: red, yellow seeds, a green calyx
        base = "f0424f"
        for x, y, r in scatter(e, rng, 22, 2.6, 2.6, margin=0.85):
            if y > e.y(0.16):
                seed(d, x, y, 4.2 * SS, "ffe27a")
        cx, cy = e.cx, e.top + 6 * SS
        for k in range(5):
            a = math.pi / 2 + (k - 2) * 0.55
            P.over(top, leaf(e.size, cx, cy, 30 * SS, 12 * SS, a, "4cbb4a", vein=False))
        P.over(top, leaf(e.size, cx, cy + 2 * SS, 16 * SS, 6 * SS, -math.pi / 2, "3f9a3c", vein=False))
    elif level == 4:  # 柠檬蛋: lemon yellow, pitted peel, a leaf
        base = "ffe23a"
        dots(e, rng, d, 40, 1.4, 2.2, P.lighter(P.hexc("ffe23a"), 0.45))
        tint(band_mask(e, 0.0, 0.05), "f2c20f")
        P.over(top, leaf(e.size, e.cx + 2 * SS, e.top + 4 * SS, 34 * SS, 15 * SS, -0.5, "5cc24a"))
    elif level == 5:  # 薄荷蛋: mint green with mint leaves
        base = "9ff0cf"
        for (fx, fy, a) in [(-0.45, 0.32, -0.6), (0.35, 0.45, 0.4), (-0.3, 0.68, 0.9), (0.4, 0.8, -1.9), (0.05, 0.18, -2.4)]:
            x = e.cx + fx * e.rx
            y = e.y(fy)
            P.over(lay, leaf(e.size, x, y, 30 * SS, 15 * SS, a, "2fae7a"))
    elif level == 6:  # 蓝莓蛋: blueberry blue, berries with star tips
        base = "5b7fe6"
        for x, y, r in scatter(e, rng, 9, 8.0, 10.0, margin=0.85):
            m = P.ellipse_mask(e.size, (x - r, y - r, x + r, y + r))
            P.over(lay, P.shaded_shape(m, P.hexc("34399e"), outline=P.hexc("22266e"), outline_w=1.6 * SS, rim=0.3, highlight=0.5))
            d2 = ImageDraw.Draw(lay)
            d2.polygon(P.star_points(x, y - r * 0.2, r * 0.42, r * 0.18), fill=P.rgba(P.hexc("9fb4ff")))
    elif level == 7:  # 葡萄蛋: purple with a bunch of grapes
        base = "c9a3f0"
        cx, cy0 = e.cx, e.y(0.32)
        r = 10 * SS
        for row, n in enumerate([4, 3, 2, 1]):
            for k in range(n):
                x = cx + (k - (n - 1) / 2) * r * 1.9
                y = cy0 + row * r * 1.65
                m = P.ellipse_mask(e.size, (x - r, y - r, x + r, y + r))
                P.over(lay, P.shaded_shape(m, P.hexc("7a3cc2"), outline=P.hexc("4d1f85"), outline_w=1.6 * SS, rim=0.3, highlight=0.6))
        P.over(lay, leaf(e.size, cx + 4 * SS, cy0 - r * 1.1, 30 * SS, 16 * SS, -0.35, "5cc24a"))
    elif level == 8:  # 橘子蛋: orange with a pitted peel, a stem and leaf
        base = "ff9a2e"
        dots(e, rng, d, 40, 1.4, 2.2, P.lighter(P.hexc("ff9a2e"), 0.35))
        cx = e.cx
        d.ellipse((cx - 5 * SS, e.top - 1 * SS, cx + 5 * SS, e.top + 7 * SS), fill=P.rgba(P.hexc("6b8f2a")))
        P.over(top, leaf(e.size, cx, e.top + 3 * SS, 36 * SS, 16 * SS, -0.75, "3fae45"))
    elif level == 9:  # 西瓜蛋: green rind with dark jagged stripes
        base = "7ed957"
        m = P.mask(e.size)
        dm = ImageDraw.Draw(m)
        for k in range(-3, 4):
            pts_l, pts_r = [], []
            for j in range(25):
                t = j / 24
                y = e.top + t * 2 * e.ry
                x = e.cx + k * e.rx * 0.5 * math.sin(math.pi * (0.15 + 0.7 * t)) * 1.3
                zig = (4 if j % 2 else -4) * SS
                pts_l.append((x - 6 * SS + zig, y))
                pts_r.append((x + 6 * SS + zig, y))
            dm.polygon(pts_l + pts_r[::-1], fill=255)
        tint(m, "2f7d2a")
    elif level == 10:  # 彩虹蛋: rainbow bands
        base = "ffffff"
        cols = ["ff6b6b", "ffa94d", "ffe066", "69db7c", "4dabf7", "9775fa"]
        for i, c in enumerate(cols):
            f0 = 0.08 + i * 0.145
            tint(wavy_band(e, f0, f0 + 0.145, teeth=3, amp=0.012, phase=i * 0.15), c)
    elif level == 11:  # 云朵蛋: sky blue with white clouds
        base = "8fd3ff"
        for (fx, fy, s) in [(-0.3, 0.3, 1.0), (0.35, 0.52, 1.15), (-0.25, 0.76, 0.9)]:
            x, y = e.cx + fx * e.rx, e.y(fy)
            for dx, dy, r in [(-14, 2, 10), (0, -5, 13), (14, 1, 10), (4, 5, 10)]:
                dot(d, x + dx * s * SS, y + dy * s * SS, r * s * SS, (255, 255, 255))
    elif level == 12:  # 星星蛋: night purple with golden stars
        base = "5b4bc4"
        for x, y, r in scatter(e, rng, 8, 7.5, 10.5, margin=0.85):
            d.polygon(P.star_points(x, y, r * 1.2, r * 0.5, rot=rng.uniform(-0.3, 0.3)), fill=P.rgba(P.hexc("ffd84d")))
        sky_stars(e, rng, d, 14)
    elif level == 13:  # 月亮蛋: deep blue with a crescent moon
        base = "2b3f8f"
        sky_stars(e, rng, d, 24)
        mx, my, mr = e.cx - e.rx * 0.05, e.y(0.5), 24 * SS
        moon = P.ellipse_mask(e.size, (mx - mr, my - mr, mx + mr, my + mr))
        cut = P.ellipse_mask(e.size, (mx - mr * 0.35, my - mr * 1.1, mx + mr * 1.45, my + mr * 0.7))
        P.over(lay, P.shaded_shape(P.ImageChops.subtract(moon, cut), P.hexc("fff0a0"), rim=0.2, highlight=0.3))
    elif level == 14:  # 太阳蛋: sunny orange with a radiant sun
        base = "ffb12e"
        sx, sy = e.cx, e.y(0.5)
        rays = P.mask(e.size)
        dr = ImageDraw.Draw(rays)
        for i in range(12):
            a = i * math.pi / 6
            R, r0 = 42 * SS, 22 * SS
            dr.polygon([(sx + r0 * math.cos(a - 0.2), sy + r0 * math.sin(a - 0.2)),
                        (sx + R * math.cos(a), sy + R * math.sin(a)),
                        (sx + r0 * math.cos(a + 0.2), sy + r0 * math.sin(a + 0.2))], fill=255)
        tint(rays, "fff176")
        disc = P.ellipse_mask(e.size, (sx - 21 * SS, sy - 21 * SS, sx + 21 * SS, sy + 21 * SS))
        P.over(lay, P.shaded_shape(disc, P.hexc("ffe94d"), outline=P.hexc("f08c00"), outline_w=1.8 * SS, rim=0.2, highlight=0.4))
    elif level == 15:  # 雪花蛋: ice blue with snowflakes
        base = "c8ecff"
        for x, y, r in scatter(e, rng, 6, 10, 13, margin=0.8):
            snowflake(d, x, y, r, "ffffff", int(3.2 * SS))
            snowflake(d, x, y, r * 0.98, "6fb8e6", int(1.2 * SS))
    elif level == 16:  # 火焰蛋: red with flames rising from below
        base = "e8382e"
        for cols, f, a in (("ff8a1f", 0.38, 0.06), ("ffd23f", 0.6, 0.05)):
            m = P.mask(e.size)
            dm = ImageDraw.Draw(m)
            pts = [(0, h)]
            n = 7
            for i in range(n * 2 + 1):
                x = w * i / (n * 2)
                y = e.y(f) if i % 2 else e.y(f + 0.2)
                pts.append((x, y))
            pts.append((w, h))
            dm.polygon(pts, fill=255)
            tint(P.blur(m, 1.5 * SS), cols)
    elif level == 17:  # 闪电蛋: storm violet with yellow bolts
        base = "6a5acd"
        for (fx, fy, s) in [(-0.3, 0.35, 20), (0.3, 0.62, 22), (-0.05, 0.82, 12)]:
            x, y = e.cx + fx * e.rx, e.y(fy)
            m = P.polygon_mask(e.size, bolt_points(x, y, s * SS))
            tint(P.grow(m, 2 * SS), "8a5a00")
            tint(m, "ffe14d")
    elif level == 18:  # 海浪蛋: ocean blue with white wave crests
        base = "2f8fe0"
        for i, f in enumerate((0.3, 0.5, 0.7)):
            tint(band_mask(e, f, f + 0.2, "scallop", teeth=5, amp=0.04, phase=i * 0.3), "5fb6ff" if i % 2 else "1f6fc0")
            tint(band_mask(e, f, f + 0.025, "scallop", teeth=5, amp=0.04, phase=i * 0.3), "ffffff")
    elif level == 19:  # 森林蛋: green with pine trees
        base = "a6e39a"
        for (fx, fy, s) in [(-0.42, 0.62, 0.8), (0.0, 0.56, 1.1), (0.42, 0.64, 0.85), (-0.2, 0.84, 0.7), (0.25, 0.86, 0.7)]:
            x, y = e.cx + fx * e.rx, e.y(fy)
            for k in range(3):
                tw = (18 - k * 4) * s * SS
                ty = y - k * 10 * s * SS
                d.polygon([(x - tw, ty), (x + tw, ty), (x, ty - 18 * s * SS)], fill=P.rgba(P.hexc("2e8b3e" if k % 2 else "237a33")))
            d.rectangle((x - 3 * s * SS, y, x + 3 * s * SS, y + 7 * s * SS), fill=P.rgba(P.hexc("8a5a2e")))
    elif level == 20:  # 花朵蛋: pink with daisies
        base = "ffc2dc"
        for x, y, r in scatter(e, rng, 6, 10, 12, margin=0.8):
            c = ["ffffff", "fff07a", "ff7fae"][int(x) % 3]
            for k in range(6):
                a = k * math.pi / 3
                dot(d, x + math.cos(a) * r * 0.62, y + math.sin(a) * r * 0.62, r * 0.45, P.hexc(c))
            dot(d, x, y, r * 0.36, P.hexc("ffb21f"))
    elif level == 21:  # 蝴蝶蛋: lavender with butterflies
        base = "d8c8ff"
        for (fx, fy, s, c) in [(-0.3, 0.33, 1.0, "ff7fae"), (0.32, 0.5, 0.9, "4dabf7"), (-0.15, 0.75, 0.85, "ffb21f")]:
            x, y = e.cx + fx * e.rx, e.y(fy)
            for sgn in (1, -1):
                P.over(lay, P.shaded_shape(P.polygon_mask(e.size, rotated_ellipse(x + sgn * 9 * s * SS, y - 5 * s * SS, 10 * s * SS, 7 * s * SS, sgn * 0.5)), P.hexc(c), outline=P.darker(P.hexc(c), 0.4), outline_w=1.4 * SS, rim=0.2, highlight=0.3))
                P.over(lay, P.shaded_shape(P.polygon_mask(e.size, rotated_ellipse(x + sgn * 7 * s * SS, y + 6 * s * SS, 6 * s * SS, 5 * s * SS, -sgn * 0.5)), P.lighter(P.hexc(c), 0.3), outline=P.darker(P.hexc(c), 0.4), outline_w=1.4 * SS, rim=0.2, highlight=0.3))
            d2 = ImageDraw.Draw(lay)
            d2.ellipse((x - 2 * SS, y - 10 * s * SS, x + 2 * SS, y + 10 * s * SS), fill=P.rgba(P.hexc("4a3a6a")))
    elif level == 22:  # 贝壳蛋: peach with the ribs of a scallop shell
        base = "ffcfb0"
        fx, fy = e.cx, e.bottom + 6 * SS
        for i in range(-6, 7):
            a = -math.pi / 2 + i * 0.13
            x1, y1 = fx + math.cos(a) * h, fy + math.sin(a) * h
            d.line([(fx, fy), (x1, y1)], fill=P.rgba(P.hexc("f09a78")), width=int(4 * SS))
        tint(band_mask(e, 0.9, 1.1), "f4b08e")
    elif level == 23:  # 珍珠蛋: pearly white with a string of pearls
        base = "f3eefc"
        swirl(e, lay, rng, ["ffd6ec", "d6e8ff", "e6ffe9"], blobs=8, alpha=120)
        hw = e.half_width(0.45)
        for k in range(9):
            t = k / 8
            x = e.cx - hw * 0.95 + 2 * hw * 0.95 * t
            y = e.y(0.42) + math.sin(t * math.pi) * 14 * SS
            m = P.ellipse_mask(e.size, (x - 5.5 * SS, y - 5.5 * SS, x + 5.5 * SS, y + 5.5 * SS))
            P.over(lay, P.shaded_shape(m, (255, 252, 246), outline=P.hexc("c8bcd8"), outline_w=1.2 * SS, rim=0.25, highlight=0.9))
    elif level == 24:  # 琥珀蛋: warm translucent amber with bubbles
        base = "f0a020"
        swirl(e, lay, rng, ["ffd27a", "c86a00", "ffc04d"], blobs=9, alpha=170)
        for x, y, r in scatter(e, rng, 7, 2.0, 4.0):
            d.ellipse((x - r, y - r, x + r, y + r), outline=P.rgba(P.hexc("fff0c0"), 220), width=int(1.2 * SS))
    elif level == 25:  # 翡翠蛋: jade green with clouded veins
        base = "3fbf7f"
        swirl(e, lay, rng, ["a8f0c8", "1f8a55", "d8ffe8"], blobs=10, alpha=150)
    elif level == 26:  # 水晶蛋: clear, icy crystal facets
        base = "bfeaff"
        facets(e, lay, P.hexc("bfeaff"), n=7, light=0.6, dark=0.12)
    elif level == 27:  # 玛瑙蛋: agate, banded reds and creams
        base = "c8553d"
        cols = ["f4d3b0", "a8402c", "e88a5a", "7a2a1f", "f7e2c8", "b84a32"]
        for i, c in enumerate(cols):
            f0 = 0.12 + i * 0.13
            tint(wavy_band(e, f0, f0 + 0.065, teeth=2, amp=0.03, phase=i * 0.4), c)
    elif level == 28:  # 蓝宝石蛋: deep sapphire facets
        base = "2456d6"
        facets(e, lay, P.hexc("2456d6"), n=7, light=0.35, dark=0.3)
    elif level == 29:  # 红宝石蛋: deep ruby facets
        base = "d61f45"
        facets(e, lay, P.hexc("d61f45"), n=7, light=0.35, dark=0.3)
    elif level == 30:  # 钻石蛋: white brilliant with rainbow fire
        base = "eef8ff"
        facets(e, lay, P.hexc("d8ecff"), n=9, light=0.7, dark=0.1)
        for x, y, r in scatter(e, rng, 6, 2.0, 3.0):
            dot(d, x, y, r, P.hexc(["ff9fd8", "9fd8ff", "fff09f"][int(y) % 3]))
    elif level == 31:  # 白银蛋: polished silver
        base = "c9d0da"
        tint(band_mask(e, 0.2, 0.3), "eef2f7", 0.8)
        tint(band_mask(e, 0.62, 0.68), "9aa4b2", 0.8)
    elif level == 32:  # 黄金蛋: solid gold
        base = "ffd84d"
        P.over(lay, gold_fill(e, e.mask.copy(), 0.0, 1.0))
        ex["outline"] = GOLD_LINE
    elif level == 33:  # 铂金蛋: platinum, cool white metal with engraved lines
        base = "e6ecf5"
        for f in (0.3, 0.4, 0.6, 0.7):
            tint(band_mask(e, f, f + 0.015), "aab6c8")
        for x, y, r in scatter(e, rng, 5, 2.0, 2.5):
            d.polygon(P.sparkle_points(x, y, r * 2.5, r * 0.5), fill=(255, 255, 255, 255))
    elif level == 34:  # 星云蛋: purple-pink nebula
        base = "4a2a8f"
        swirl(e, lay, rng, ["ff7fd0", "7f5fff", "4fc8ff"], blobs=10, alpha=170)
        sky_stars(e, rng, ImageDraw.Draw(lay), 26)
    elif level == 35:  # 银河蛋: a spiral galaxy on black-blue
        base = "141a4a"
        gx, gy = e.cx, e.y(0.52)
        m = Image.new("RGBA", e.size, (0, 0, 0, 0))
        dm = ImageDraw.Draw(m)
        for arm in range(2):
            for i in range(60):
                t = i / 60
                a = arm * math.pi + t * 3.2 * math.pi
                rr = t * e.rx * 0.95
                x, y = gx + math.cos(a) * rr, gy + math.sin(a) * rr * 0.6
                r = (7 - 5 * t) * SS
                dm.ellipse((x - r, y - r, x + r, y + r), fill=(200, 190, 255, 150))
        P.over(lay, P.blur(m, 2.5 * SS))
        dot(ImageDraw.Draw(lay), gx, gy, 7 * SS, (255, 250, 220))
        sky_stars(e, rng, ImageDraw.Draw(lay), 22)
    elif level == 36:  # 极光蛋: aurora ribbons over a night sky
        base = "0f4a4f"
        for i, c in enumerate(["4fffb0", "7fd0ff", "c07fff"]):
            f = 0.25 + i * 0.15
            tint(P.blur(wavy_band(e, f, f + 0.1, teeth=2, amp=0.05, phase=i * 0.3), 3 * SS), c, 0.85)
        sky_stars(e, rng, d, 10)
    elif level == 37:  # 流星蛋: dark with falling meteors
        base = "5a1f33"
        sky_stars(e, rng, d, 16)
        for (fx, fy, L) in [(0.35, 0.3, 40), (-0.1, 0.52, 48), (0.4, 0.72, 30)]:
            x, y = e.cx + fx * e.rx, e.y(fy)
            m = P.mask(e.size)
            ImageDraw.Draw(m).line([(x, y), (x - L * SS, y - L * 0.6 * SS)], fill=255, width=int(6 * SS))
            tint(P.blur(m, 2 * SS), "ffb84d", 0.9)
            dot(ImageDraw.Draw(lay), x, y, 5 * SS, (255, 245, 200))
    elif level == 38:  # 彗星蛋: bright blue with one big comet
        base = "3fa0ff"
        x, y = e.cx + e.rx * 0.3, e.y(0.62)
        m = P.mask(e.size)
        ImageDraw.Draw(m).polygon([(x - 9 * SS, y - 7 * SS), (x + 9 * SS, y + 7 * SS), (x - 70 * SS, y - 80 * SS)], fill=255)
        tint(P.blur(m, 3 * SS), "e0f4ff", 0.95)
        P.over(lay, P.shaded_shape(P.ellipse_mask(e.size, (x - 12 * SS, y - 12 * SS, x + 12 * SS, y + 12 * SS)), (255, 255, 255), rim=0.1, highlight=0.2))
        sky_stars(e, rng, ImageDraw.Draw(lay), 10)
    elif level == 39:  # 凤凰蛋: fiery feathers
        base = "ff6a2a"
        for row in range(6):
            f = 0.12 + row * 0.15
            hw = e.half_width(min(0.95, f + 0.05))
            n = 5
            for k in range(n):
                x = e.cx - hw + 2 * hw * (k + 0.5 * (row % 2)) / n
                y = e.y(f)
                c = ["ffd23f", "ff9a1f", "e8382e"][row % 3]
                d.polygon(leaf_points(x, y - 8 * SS, 26 * SS, 14 * SS, math.pi / 2), fill=P.rgba(P.hexc(c)))
    elif level == 40:  # 麒麟蛋: emerald-and-gold scales
        base = "4fae4a"
        scales(e, lay, "4fae4a", light=0.3)
        tint(band_mask(e, 0.0, 0.12), "ffd84d", 0.9)
    elif level == 41:  # 青龙蛋: azure dragon scales
        base = "1f88e0"
        scales(e, lay, "1f88e0", light=0.3)
        ex["glow"] = "7fe0ff"
    elif level == 42:  # 白虎蛋: white with black tiger stripes
        base = "fbfbff"
        for k in range(-4, 5):
            y = e.y(0.5 + k * 0.1)
            for sgn in (1, -1):
                x0 = e.cx + sgn * e.rx * 1.1
                pts = [(x0, y - 6 * SS), (e.cx + sgn * e.rx * 0.35, y), (x0, y + 6 * SS)]
                d.polygon(pts, fill=P.rgba(P.hexc("2a2a3a")))
        ex["glow"] = "e0e8ff"
    elif level == 43:  # 朱雀蛋: vermilion bird, red feathers with gold tips
        base = "e8302a"
        for row in range(6):
            f = 0.12 + row * 0.15
            hw = e.half_width(min(0.95, f + 0.05))
            for k in range(5):
                x = e.cx - hw + 2 * hw * (k + 0.5 * (row % 2)) / 5
                y = e.y(f)
                d.polygon(leaf_points(x, y - 8 * SS, 24 * SS, 14 * SS, math.pi / 2), fill=P.rgba(P.hexc("b8141f")))
                dot(d, x, y + 13 * SS, 2.6 * SS, P.hexc("ffd23f"))
        ex["glow"] = "ff9a4d"
    elif level == 44:  # 玄武蛋: black tortoise, a dark green hexagon shell
        base = "2f5a3a"
        r = 13 * SS
        for row in range(-5, 6):
            for col in range(-4, 5):
                x = e.cx + col * r * 1.75 + (row % 2) * r * 0.875
                y = e.cy + row * r * 1.5
                pts = [(x + r * math.cos(math.pi / 6 + k * math.pi / 3), y + r * math.sin(math.pi / 6 + k * math.pi / 3)) for k in range(6)]
                d.polygon(pts, fill=P.rgba(P.hexc("4f8a4a")), outline=P.rgba(P.hexc("1a3320")))
                inner = [(x + (px - x) * 0.6, y + (py - y) * 0.6) for px, py in pts]
                d.polygon(inner, fill=P.rgba(P.hexc("6aa85a")))
        ex["glow"] = "8fe08f"
    elif level == 45:  # 神龙蛋: the golden divine dragon
        base = "ffcf3f"
        scales(e, lay, "ffc62e", light=0.35)
        ex["glow"] = "fff0a0"
        ex["outline"] = GOLD_LINE
    elif level == 46:  # 天使蛋: white with wings and a halo
        base = "fffdf8"
        swirl(e, lay, rng, ["ffeef8", "eef6ff"], blobs=6, alpha=140)
        for x, y, r in scatter(e, rng, 6, 2.2, 3.0):
            d.polygon(heart_points(x, y, r * 2.2), fill=P.rgba(P.hexc("ffb3cf")))
        ex["glow"] = "fff6d0"
        ex["wings"] = True
        ex["halo"] = True
    elif level == 47:  # 精灵蛋: elf green with leaves, sparkles and wings
        base = "8fe06f"
        for (fx, fy, a) in [(-0.4, 0.3, -0.4), (0.35, 0.5, 2.6), (-0.25, 0.75, 0.6)]:
            P.over(lay, leaf(e.size, e.cx + fx * e.rx, e.y(fy), 28 * SS, 14 * SS, a, "2f9a3f"))
        for x, y, r in scatter(e, rng, 7, 3.0, 4.0):
            d.polygon(P.sparkle_points(x, y, r * 2, r * 0.4), fill=(255, 255, 210, 255))
        ex["glow"] = "d0ff9f"
        ex["wings"] = True
    elif level == 48:  # 魔法蛋: violet with runes and stars
        base = "8a3fd6"
        ring = P.ImageChops.subtract(P.ellipse_mask(e.size, (e.cx - 30 * SS, e.y(0.52) - 30 * SS, e.cx + 30 * SS, e.y(0.52) + 30 * SS)),
                                     P.ellipse_mask(e.size, (e.cx - 26 * SS, e.y(0.52) - 26 * SS, e.cx + 26 * SS, e.y(0.52) + 26 * SS)))
        tint(ring, "ffd84d")
        d.polygon(P.star_points(e.cx, e.y(0.52), 25 * SS, 10 * SS), outline=P.rgba(P.hexc("ffd84d")), width=int(2.5 * SS))
        sky_stars(e, rng, d, 16, colour=(255, 230, 255))
        ex["glow"] = "e0a0ff"
        ex["wings"] = True
    elif level == 49:  # 传说蛋: legend, royal purple and gold with a great gem
        base = "6a2fc8"
        P.over(lay, gold_fill(e, band_mask(e, 0.0, 0.2, "scallop", teeth=5, amp=0.03), 0.0, 0.22))
        P.over(lay, gold_fill(e, band_mask(e, 0.8, 1.05, "scallop", teeth=5, amp=0.03, phase=0.5), 0.78, 1.0))
        P.over(lay, gem(e.size, e.cx, e.y(0.5), 13 * SS, "ff4f7b", "rhomb"))
        ex["glow"] = "ffe08a"
        ex["wings"] = True
        ex["halo"] = True
    elif level == 50:  # 神话蛋: myth, a rainbow prism
        base = "ffffff"
        g = P.gradient(e.size, [(0.0, P.hexc("ff8fb5")), (0.25, P.hexc("ffe066")), (0.5, P.hexc("7ed9a0")), (0.75, P.hexc("6fc0ff")), (1.0, P.hexc("b08cff"))], vertical=False)
        P.over(lay, P.clip(g, e.mask))
        facets(e, lay, (255, 255, 255), n=7, light=0.0, dark=0.0)
        ex["glow"] = "ffffff"
        ex["wings"] = True
        ex["halo"] = True
        ex["rays"] = True
    else:  # 永恒蛋: eternal, gold with gems, halo, rays and wings
        base = "ffe27a"
        P.over(lay, gold_fill(e, e.mask.copy(), 0.0, 1.0))
        hw = e.half_width(0.52) * 0.8
        cols = ["ff4f7b", "3f8cff", "2fc27a", "9b5cff", "ff4f7b"]
        for k in range(5):
            x = e.cx - hw + 2 * hw * k / 4
            P.over(lay, gem(e.size, x, e.y(0.525), (9 if k == 2 else 6) * SS, cols[k], "rhomb" if k == 2 else "round"))
        ex["outline"] = GOLD_LINE
        ex["glow"] = "fff3b0"
        ex["wings"] = True
        ex["halo"] = True
        ex["rays"] = True
    ex["top"] = top
    return P.hexc(base), lay, ex


def tier(level):
    return 1 if level <= 10 else 2 if level <= 20 else 3 if level <= 30 else 4 if level <= 40 else 5


# The gem of each treasure egg's band and each crown, by level.
BAND_GEMS = {21: "ff7fae", 22: "ff9a6f", 23: "d0c8ff", 24: "ff8a1f", 25: "2fc27a", 26: "7fd8ff",
             27: "c8553d", 28: "3f8cff", 29: "ff4f7b", 30: "ffffff"}


def egg_height(level, crowned):
    # Eggs grow with their level; the first ten grow fastest, so each of them stands visibly
    # taller than the one it was merged from (90 to 108), and the curve runs on from there.
    h = 90 + (level - 1) * 2.0 if level <= 10 else 104 + (level - 1) * 0.42
    return h * (0.8 if crowned else 1.0)


def rank(level):
    """0 .. 1 through the first ten levels: how much rim, shine and glow the egg has earned
    before the tiers' own marks (sheen, bands, crowns) take over at level 11."""
    return min(max((level - 1) / 9, 0.0), 1.0)


def make_egg(level, size=CELL):
    """Renders egg picture number `level` (1..51) at size x size (CELL for the atlas)."""
    t = tier(level)
    rng = random.Random(1000 + level)
    crowned = t >= 4
    # the crown and its balls rise about a third of the egg's height above its top
    e = Egg(egg_height(level, crowned), 0.36 if crowned else 0.0)
    base, pattern, extra = design(level, e, rng)
    if t >= 2:
        extra["sheen"] = True
    if t == 3:
        # a gold band set with a gem: the treasure tier's mark
        f0, f1 = 0.71, 0.79
        P.over(pattern, gold_fill(e, band_mask(e, f0, f1), f0, f1))
        P.over(pattern, gem(e.size, e.cx, e.y((f0 + f1) / 2), 8.5 * SS, BAND_GEMS[level], "rhomb"))
    if t >= 4:
        i = level - 31  # 0 .. 20: the crown widens and gains points
        points = 3 if i < 5 else 5 if i < 13 else 7
        extra["crown"] = (min(0.74, 0.42 + i * 0.017), points, BAND_GEMS.get(21 + i % 10, "ff4f7b"))

    img = Image.new("RGBA", e.size, (0, 0, 0, 0))
    # behind the egg: rays, glow, wings
    if extra.get("rays"):
        rays = P.mask(e.size)
        d = ImageDraw.Draw(rays)
        cx, cy = e.cx, e.cy - e.ry * 0.2
        for i in range(16):
            a0 = i * 2 * math.pi / 16
            a1 = a0 + 0.13
            R = CELL * SS * 0.62
            d.polygon([(cx, cy), (cx + R * math.cos(a0), cy + R * math.sin(a0)), (cx + R * math.cos(a1), cy + R * math.sin(a1))], fill=255)
        fade = P.radial(e.size, (cx, cy), CELL * SS * 0.5, (255, 255, 255, 255), (0, 0, 0, 0)).getchannel("A")
        P.over(img, P.tinted(P.ImageChops.multiply(rays, fade), P.hexc("ffe9a0"), 0.8))
    if level >= 7 and "glow" not in extra:
        # from level 7 the eggs shine from behind, more with each level up to 10 (and none of
        # the later ones falls back below that)
        extra["glow"] = "fff0a8"
        extra["glow_alpha"] = 0.25 + 0.2 * (min(level, 10) - 7)
    if "glow" in extra:
        glow = P.blur(P.grow(e.mask, 5 * SS), 6 * SS)
        # fade it out towards the picture's bottom edge, where the egg stands
        fade = P.gradient(e.size, [(0.0, (255, 255, 255, 255)), (0.86, (255, 255, 255, 255)), (1.0, (255, 255, 255, 0))]).getchannel("A")
        P.over(img, P.tinted(P.ImageChops.multiply(glow, fade), P.hexc(extra["glow"]),
                             extra.get("glow_alpha", 0.95)))
    # soft ground shadow
    sh = P.ellipse_mask(e.size, (e.cx - e.rx * 0.85, e.bottom - 7 * SS, e.cx + e.rx * 0.85, e.bottom + 7 * SS))
    P.over(img, P.tinted(P.blur(sh, 3.5 * SS), (70, 50, 90), 0.28))
    if extra.get("wings"):
        span = e.rx * 1.05
        P.over(img, wing(e.size, e.cx - e.rx * 0.72, e.cy - e.ry * 0.05, span))
        P.over(img, wing(e.size, e.cx + e.rx * 0.72, e.cy - e.ry * 0.05, span, flip=True))

    outline = extra.get("outline") or P.darker(base, 0.42)
    k = rank(level)
    # the first ten: a rim that thickens level by level
    body = P.shaded_shape(e.mask, base, outline=outline, outline_w=(2.2 + 1.2 * k) * SS, rim=0.0,
                          highlight=0.0)
    P.over(body, P.clip(pattern, e.mask))
    P.paint_shading(body, e.mask, base, rim=0.42, highlight=0.0)
    # gloss: a big soft highlight and a small crisp one; brighter from the shine tier on
    gloss = 0.42 + 0.28 * k if t == 1 else 0.7
    hb = (e.cx - e.rx * 0.62, e.top + e.ry * 0.22, e.cx - e.rx * 0.05, e.top + e.ry * 0.95)
    hm = P.blur(P.ellipse_mask(e.size, hb), 6 * SS)
    P.over(body, P.tinted(P.ImageChops.multiply(hm, e.mask), (255, 255, 255), gloss))
    sx, sy, sr = e.cx - e.rx * 0.38, e.top + e.ry * 0.42, 4.5 * SS
    P.over(body, P.tinted(P.ellipse_mask(e.size, (sx - sr, sy - sr * 1.4, sx + sr, sy + sr * 1.4)), (255, 255, 255), 0.85))
    if extra.get("sheen"):
        d = P.mask(e.size)
        ImageDraw.Draw(d).polygon(P.sparkle_points(e.cx + e.rx * 0.45, e.y(0.3), 9 * SS, 2 * SS, sharp=3), fill=255)
        P.over(body, P.tinted(P.grow(d, 1.2 * SS), P.darker(base, 0.3), 0.35))
        P.over(body, P.tinted(d, (255, 255, 255), 1.0))
    if level >= 4:
        # a gold line inside the rim from level 4 on, bolder with each level up to 10. It lies
        # in a dark keyline of the shell's own colour, so that it shows on a yellow or golden
        # shell as well as on a dark one.
        inner_w = (3.6 + 2.0 * k) * SS
        keyline = P.ImageChops.subtract(P.shrink(e.mask, 1.6 * SS),
                                        P.shrink(e.mask, inner_w + 1.0 * SS))
        P.over(body, P.tinted(keyline, P.darker(base, 0.5), 0.55 + 0.3 * k))
        inner = P.ImageChops.subtract(P.shrink(e.mask, 2.6 * SS), P.shrink(e.mask, inner_w))
        P.over(body, P.tinted(inner, P.hexc("ffd84d"), 0.55 + 0.45 * k))
    P.over(img, body)
    P.over(img, extra["top"])
    if level >= 2:
        # sparkles around the shell: one more every three levels, each a little bigger, up to
        # the four of level 10, which every later egg keeps
        spots = [(0.62, 0.18), (-0.78, 0.36), (0.86, 0.66), (-0.66, 0.82)]
        for j, (fx, fy) in enumerate(spots[:1 + (min(level, 10) - 2) // 3]):
            r = (5.5 + 5 * k) * SS
            m = P.mask(e.size)
            ImageDraw.Draw(m).polygon(P.sparkle_points(e.cx + e.rx * fx, e.y(fy), r, r * 0.24,
                                                       sharp=3), fill=255)
            P.over(img, P.tinted(P.blur(P.grow(m, 1.5 * SS), 1.5 * SS), P.hexc("ffd84d"), 0.7))
            P.over(img, P.tinted(m, (255, 255, 255), 1.0))

    if "crown" in extra:
        frac, pts, gcol = extra["crown"]
        cw = e.rx * 2 * frac
        base_y = e.top + e.ry * 0.16
        P.over(img, crown(e.size, e.cx, base_y, cw, pts, gcol))
    if extra.get("halo"):
        hx, hy = e.cx, e.top - 2 * SS
        ring = P.ImageChops.subtract(
            P.ellipse_mask(e.size, (hx - e.rx * 0.7, hy - 9 * SS, hx + e.rx * 0.7, hy + 9 * SS)),
            P.ellipse_mask(e.size, (hx - e.rx * 0.55, hy - 4.5 * SS, hx + e.rx * 0.55, hy + 4.5 * SS)),
        )
        halo = P.Image.new("RGBA", e.size, (0, 0, 0, 0))
        P.over(halo, P.tinted(P.blur(ring, 3 * SS), P.hexc("fff3a0"), 0.9))
        P.over(halo, P.tinted(ring, P.hexc("ffd84d")))
        # the halo sits behind the crown's top: drawn below everything else
        img = Image.alpha_composite(halo, img)
    return P.reduce(img, size, size)


# ---------------------------------------------------------------- bubble and its rewards


def coin_picture(size_px, ss=SS):
    """A gold coin with a raised rim and an embossed star."""
    s = size_px * ss
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    pad = s * 0.07
    m = P.ellipse_mask(img.size, (pad, pad, s - pad, s - pad))
    P.over(img, P.shaded_shape(m, P.hexc("ffc933"), outline=P.hexc("b86e08"), outline_w=s * 0.025, top=P.hexc("fff0a0"), bottom=P.hexc("f09a10"), rim=0.45, highlight=0.0))
    inner = s * 0.2
    im = P.ellipse_mask(img.size, (inner, inner, s - inner, s - inner))
    ring = P.ImageChops.subtract(P.grow(im, s * 0.02), im)
    P.over(img, P.tinted(ring, P.hexc("d98a0c"), 0.9))
    face = P.gradient((s, s), [(0.0, P.hexc("ffe680")), (1.0, P.hexc("f5b21e"))])
    P.over(img, P.clip(face, im))
    star = P.polygon_mask(img.size, P.star_points(s / 2, s * 0.52, s * 0.22, s * 0.1))
    P.over(img, P.tinted(P.shift(star, s * 0.012, s * 0.018), P.hexc("c47a08"), 0.9))
    P.over(img, P.tinted(star, P.hexc("fff6c8")))
    gloss = P.blur(P.ellipse_mask(img.size, (s * 0.2, s * 0.12, s * 0.55, s * 0.38)), s * 0.03)
    P.over(img, P.tinted(P.ImageChops.multiply(gloss, m), (255, 255, 255), 0.55))
    return img


def diamond_picture(size_px, ss=SS, colour="5fd0ff"):
    """A brilliant-cut gem seen from the side, with coloured facets."""
    s = size_px * ss
    c = P.hexc(colour)
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    top_y, girdle_y, bottom_y = s * 0.2, s * 0.4, s * 0.88
    l, r = s * 0.08, s * 0.92
    tl, tr = s * 0.28, s * 0.72
    outline = [(tl, top_y), (tr, top_y), (r, girdle_y), (s / 2, bottom_y), (l, girdle_y)]
    m = P.polygon_mask(img.size, outline)
    P.over(img, P.tinted(P.grow(m, s * 0.03), P.darker(c, 0.5)))
    light, mid, dark = P.lighter(c, 0.65), c, P.shade(c, -0.2, 0.15)
    facets = [
        ([(tl, top_y), (tr, top_y), (s * 0.62, girdle_y), (s * 0.38, girdle_y)], P.lighter(c, 0.8)),
        ([(l, girdle_y), (tl, top_y), (s * 0.38, girdle_y)], light),
        ([(r, girdle_y), (tr, top_y), (s * 0.62, girdle_y)], mid),
        ([(l, girdle_y), (s * 0.38, girdle_y), (s / 2, bottom_y)], mid),
        ([(s * 0.38, girdle_y), (s * 0.62, girdle_y), (s / 2, bottom_y)], light),
        ([(s * 0.62, girdle_y), (r, girdle_y), (s / 2, bottom_y)], dark),
    ]
    for pts, col in facets:
        P.over(img, P.tinted(P.polygon_mask(img.size, pts), col))
    d = ImageDraw.Draw(img)
    lc = P.rgba(P.lighter(c, 0.9), 200)
    for pts, _ in facets:
        d.line(pts + [pts[0]], fill=lc, width=max(1, int(s * 0.008)))
    sp = P.polygon_mask(img.size, P.sparkle_points(s * 0.3, s * 0.3, s * 0.14, s * 0.02))
    P.over(img, P.tinted(sp, (255, 255, 255)))
    return img


def cash_coin_picture(size_px, ss=SS):
    """The coin currency: a round golden cash coin with a square hole."""
    s = size_px * ss
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    pad = s * 0.06
    disc = P.ellipse_mask(img.size, (pad, pad, s - pad, s - pad))
    hole_r = s * 0.12
    c = s / 2
    hole = P.rrect_mask(img.size, (c - hole_r, c - hole_r, c + hole_r, c + hole_r), s * 0.02)
    m = P.ImageChops.subtract(disc, hole)
    line = P.hexc("b06a0a")
    body = Image.new("RGBA", img.size, (0, 0, 0, 0))
    P.over(body, P.tinted(P.ImageChops.subtract(P.grow(disc, s * 0.025), P.shrink(hole, s * 0.025)), line))
    P.over(img, body)
    P.over(img, P.shaded_shape(m, P.hexc("ffc93a"), top=P.hexc("fff0a0"), bottom=P.hexc("f09a12"), rim=0.4, highlight=0.0))
    # raised rim and a raised square around the hole
    inner = s * 0.17
    face = P.ellipse_mask(img.size, (inner, inner, s - inner, s - inner))
    ring = P.ImageChops.subtract(P.grow(face, s * 0.018), face)
    P.over(img, P.tinted(ring, P.hexc("d48a10"), 0.85))
    sq = hole_r + s * 0.07
    square = P.ImageChops.subtract(P.rrect_mask(img.size, (c - sq, c - sq, c + sq, c + sq), s * 0.03), P.grow(hole, s * 0.01))
    P.over(img, P.tinted(P.shift(square, s * 0.01, s * 0.014), P.hexc("c47a08"), 0.8))
    P.over(img, P.clip(P.gradient(img.size, [(0.0, P.hexc("fff4b8")), (1.0, P.hexc("ffc93a"))]), square))
    # four small raised marks between the square and the rim
    for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0)):
        mx, my = c + dx * s * 0.27, c + dy * s * 0.27
        w_, h_ = (s * 0.07, s * 0.035) if dy else (s * 0.035, s * 0.07)
        mk = P.rrect_mask(img.size, (mx - w_, my - h_, mx + w_, my + h_), s * 0.015)
        P.over(img, P.tinted(P.shift(mk, s * 0.008, s * 0.012), P.hexc("c47a08"), 0.8))
        P.over(img, P.tinted(mk, P.hexc("fff0a8")))
    gloss = P.blur(P.ellipse_mask(img.size, (s * 0.18, s * 0.12, s * 0.5, s * 0.34)), s * 0.03)
    P.over(img, P.tinted(P.ImageChops.multiply(gloss, m), (255, 255, 255), 0.55))
    return img


def ingot_picture(size_px, ss=SS):
    """The diamond currency as the game names it: a gold ingot with raised
    ends and a round dome in the middle."""
    s = size_px * ss
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    c = s / 2
    cy = s * 0.54
    rx, ry = s * 0.44, s * 0.26
    wing_rise = s * 0.2
    top = []
    n = 80
    for i in range(n + 1):
        u = -1 + 2 * i / n
        top.append((c + u * rx, cy - wing_rise * abs(u) ** 3))
    bottom = []
    for i in range(n + 1):
        t = math.pi * i / n
        bottom.append((c + rx * 0.86 * math.cos(t), cy + ry * math.sin(t) * 0.95))
    body = P.polygon_mask(img.size, top + bottom)
    dome = P.ellipse_mask(img.size, (c - s * 0.22, cy - s * 0.36, c + s * 0.22, cy + s * 0.08))
    line = P.hexc("b06a0a")
    P.over(img, P.tinted(P.grow(P.ImageChops.lighter(body, dome), s * 0.025), line))
    P.over(img, P.shaded_shape(dome, P.hexc("ffd04a"), top=P.hexc("fff6c0"), bottom=P.hexc("f2a51c"), rim=0.45, highlight=0.7))
    P.over(img, P.tinted(P.ImageChops.subtract(P.grow(body, s * 0.02), body), line))
    P.over(img, P.shaded_shape(body, P.hexc("ffc62e"), top=P.hexc("ffe98a"), bottom=P.hexc("e08a0c"), rim=0.45, highlight=0.0))
    # the brim: a bright band along the top edge of the body
    brim = P.ImageChops.subtract(body, P.shift(body, 0, s * 0.05))
    P.over(img, P.tinted(brim, P.hexc("fff3b0"), 0.9))
    gl = P.blur(P.ellipse_mask(img.size, (c - rx * 0.7, cy + s * 0.06, c - rx * 0.2, cy + s * 0.16)), s * 0.02)
    P.over(img, P.tinted(P.ImageChops.multiply(gl, body), (255, 255, 255), 0.5))
    sp = P.polygon_mask(img.size, P.sparkle_points(c + s * 0.09, cy - s * 0.24, s * 0.08, s * 0.012, sharp=3))
    P.over(img, P.tinted(sp, (255, 255, 255)))
    return img


def bubble_picture(size_px, ss=SS):
    """A clear soap bubble with a rainbow rim, for rewards on empty stations."""
    s = size_px * ss
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    pad = s * 0.04
    m = P.ellipse_mask(img.size, (pad, pad, s - pad, s - pad))
    fill = P.radial(img.size, (s * 0.5, s * 0.5), s * 0.5, (235, 250, 255, 60), (190, 230, 255, 150))
    P.over(img, P.clip(fill, m))
    rim = P.inner_rim(m, s * 0.06)
    tint = P.gradient((s, s), [(0.0, P.hexc("ff9fd8")), (0.35, P.hexc("9fd8ff")), (0.7, P.hexc("a8ffd0")), (1.0, P.hexc("ffe39f"))], vertical=False)
    tint.putalpha(rim.point(lambda v: int(v * 0.9)))
    P.over(img, tint)
    edge = P.ImageChops.subtract(m, P.shrink(m, s * 0.012))
    P.over(img, P.tinted(edge, (255, 255, 255), 0.9))
    hl = P.Image.new("L", img.size, 0)
    d = ImageDraw.Draw(hl)
    d.arc((s * 0.16, s * 0.16, s * 0.84, s * 0.84), 200, 250, fill=255, width=int(s * 0.045))
    d.ellipse((s * 0.24, s * 0.3, s * 0.29, s * 0.35), fill=255)
    P.over(img, P.tinted(P.blur(hl, s * 0.006), (255, 255, 255), 0.95))
    return img


def broken_egg_picture():
    """Two halves of an opened shell, used when an egg is smashed."""
    e = Egg(112)
    img = Image.new("RGBA", e.size, (0, 0, 0, 0))
    base = P.hexc("fff3dc")
    zig = []
    n = 9
    for i in range(n + 1):
        x = e.cx - e.rx * 1.1 + 2.2 * e.rx * i / n
        y = e.y(0.5) + (-1) ** i * 8 * SS
        zig.append((x, y))
    w, h = e.size
    top_half = P.ImageChops.multiply(e.mask, P.polygon_mask(e.size, [(0, 0), (w, 0)] + zig[::-1]))
    bot_half = P.ImageChops.multiply(e.mask, P.polygon_mask(e.size, zig + [(w, h), (0, h)]))
    sh = P.ellipse_mask(e.size, (e.cx - e.rx, e.bottom - 7 * SS, e.cx + e.rx, e.bottom + 7 * SS))
    P.over(img, P.tinted(P.blur(sh, 3.5 * SS), (70, 50, 90), 0.28))
    inside = P.ImageChops.multiply(bot_half, P.ellipse_mask(e.size, (e.cx - e.rx * 0.85, e.y(0.44), e.cx + e.rx * 0.85, e.y(0.62))))
    P.over(img, P.shaded_shape(bot_half, base, outline=P.darker(base, 0.42), outline_w=2.8 * SS, rim=0.4, highlight=0.3))
    P.over(img, P.tinted(inside, P.hexc("ffd27a"), 0.9))
    top = P.shaded_shape(top_half, base, outline=P.darker(base, 0.42), outline_w=2.8 * SS, rim=0.4, highlight=0.5)
    top = top.rotate(-24, center=(e.cx - e.rx * 0.9, e.y(0.5)), resample=Image.BICUBIC)
    top = P.shift(top, -4 * SS, -18 * SS)
    P.over(img, top)
    # burst of little sparkles
    for (fx, fy, r) in [(0.22, 0.18, 7), (0.8, 0.24, 9), (0.88, 0.5, 5), (0.12, 0.55, 5)]:
        sp = P.polygon_mask(e.size, P.sparkle_points(w * fx, h * fy, r * SS, r * 0.2 * SS))
        P.over(img, P.tinted(sp, P.hexc("ffe066")))
    return P.reduce(img, CELL, CELL)


def more_egg_picture():
    """The shop's picture for levels still to come: a pale egg with a question mark."""
    e = Egg(112)
    img = Image.new("RGBA", e.size, (0, 0, 0, 0))
    base = P.hexc("e8e4f4")
    sh = P.ellipse_mask(e.size, (e.cx - e.rx * 0.85, e.bottom - 7 * SS, e.cx + e.rx * 0.85, e.bottom + 7 * SS))
    P.over(img, P.tinted(P.blur(sh, 3.5 * SS), (70, 50, 90), 0.22))
    P.over(img, P.shaded_shape(e.mask, base, outline=P.hexc("a89cc8"), outline_w=2.8 * SS, rim=0.35, highlight=0.5))
    q = P.mask(e.size)
    d = ImageDraw.Draw(q)
    cx, cy, r = e.cx, e.y(0.5), 15 * SS
    d.arc((cx - r, cy - r * 2.1, cx + r, cy - r * 0.1), 180, 410, fill=255, width=int(7 * SS))
    d.line([(cx + r * 0.55, cy - r * 0.55), (cx, cy + r * 0.15), (cx, cy + r * 0.6)], fill=255, width=int(7 * SS), joint="curve")
    d.ellipse((cx - 4.5 * SS, cy + r * 1.0, cx + 4.5 * SS, cy + r * 1.0 + 9 * SS), fill=255)
    P.over(img, P.tinted(q, P.hexc("a89cc8")))
    return P.reduce(img, CELL, CELL)


def sprites():
    """(name, image, extra) for every picture of the atlas."""
    out = []
    for lv in range(1, 52):
        out.append(("egg%02d" % lv, make_egg(lv), {}))
    out.append(("bubble", P.reduce(bubble_picture(150), 150, 150), {}))
    out.append(("bubble_coin", P.reduce(cash_coin_picture(80), 80, 80), {}))
    out.append(("bubble_diamond", P.reduce(ingot_picture(80), 80, 80), {}))
    out.append(("egg_break", broken_egg_picture(), {}))
    out.append(("egg_more", more_egg_picture(), {}))
    return out
