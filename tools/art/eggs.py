"""The 51 egg levels and the other pictures of the "MergeItem" atlas.

The levels climb through seven families of eight: plain, spotted, striped,
gilded, jewelled, crowned and, at the very top, three legendary eggs. Inside a
family every level has its own colour and its own pattern variant, and eggs
grow slightly with the level so that a higher egg also looks bigger.
"""

import math
import random

from PIL import Image, ImageDraw

import paint as P
from paint import SS

CELL = 160  # final size of one egg picture
GOLD = [(0.0, P.hexc("fff6c4")), (0.35, P.hexc("ffd84d")), (0.7, P.hexc("f4ad1f")), (1.0, P.hexc("cf7f0c"))]
GOLD_LINE = P.hexc("b86e08")

PLAIN = ["fff3dc", "ffc9d8", "bfe2ff", "c5f0d3", "fff09a", "dccbff", "ffd1a8", "b7efec"]
SPOT_BASE = ["bfe2ff", "ffc9d8", "fff09a", "c5f0d3", "dccbff", "ffd6bf", "b7efec", "fffaf0"]
SPOT_INK = ["ffffff", "ff7fa6", "ffae4a", "3fbf9a", "9a7bff", "ff7f7f", "4aa8ff", None]
STRIPE_BASE = ["ffe0ec", "e0f4ff", "fff4c8", "e6dcff", "d8f7e2", "ffe6d0", "fff0f6", "f7f7ff"]
STRIPE_INK = ["ff8fb5", "5fb6ff", "ffb833", "a07dff", "4cc28d", "ff9a5c", "ff6f9f", None]
GILD_BASE = ["f9b8cf", "9fd3ff", "b7e8c8", "d2bfff", "ffc7a3", "a8e6e6", "ffb3b3", "ffd84d"]
JEWEL_BASE = ["ff7ea8", "5ea8ff", "4fcf98", "a67cff", "ffb84a", "3fcfcf", "ff8f7a", "6f7cff"]
GEMS = ["ff4f7b", "3f8cff", "2fc27a", "9b5cff", "ffb21f", "1fc6c6", "ff6f4f", "ffffff"]
CROWN_BASE = ["b48cff", "ffa66f", "ff6f8f", "4fd0a0", "fff0c8", "ff9fd0", "4fc8d8", "ffd26f"]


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


# ---------------------------------------------------------------- families


def paint_plain(e, idx, rng):
    base = P.hexc(PLAIN[idx])
    return base, layer(e), {}


def paint_spotted(e, idx, rng):
    base = P.hexc(SPOT_BASE[idx])
    ink = SPOT_INK[idx]
    lay = layer(e)
    d = ImageDraw.Draw(lay)
    confetti = ["ff7fa6", "ffb833", "4cc28d", "4aa8ff", "a07dff", "ff7f7f"]
    if idx == 0:
        for x, y, r in scatter(e, rng, 26, 2.2, 3.6):
            dot(d, x, y, r, P.hexc(ink))
    elif idx == 1:
        for x, y, r in scatter(e, rng, 10, 5.5, 6.5):
            dot(d, x, y, r, P.hexc(ink))
    elif idx == 2:
        for x, y, r in scatter(e, rng, 6, 9.0, 11.0):
            dot(d, x, y, r, P.hexc(ink))
    elif idx == 3:
        for x, y, r in scatter(e, rng, 7, 7.5, 9.5):
            dot(d, x, y, r, P.hexc(ink))
            dot(d, x, y, r * 0.5, base)
    elif idx == 4:
        for x, y, r in scatter(e, rng, 4, 10.0, 12.0) :
            dot(d, x, y, r, P.hexc(ink))
        for x, y, r in scatter(e, rng, 40, 2.0, 3.0):
            dot(d, x, y, r, P.lighter(P.hexc(ink), 0.35))
    elif idx == 5:
        for x, y, r in scatter(e, rng, 7, 7.0, 9.0):
            d.polygon(heart_points(x, y, r * 1.05), fill=P.rgba(P.hexc(ink)))
    elif idx == 6:
        for x, y, r in scatter(e, rng, 7, 7.5, 9.5):
            d.polygon(P.star_points(x, y, r * 1.15, r * 0.5, rot=rng.uniform(0, 1.2)), fill=P.rgba(P.hexc(ink)))
    else:
        for i, (x, y, r) in enumerate(scatter(e, rng, 22, 4.0, 6.5)):
            dot(d, x, y, r, P.hexc(confetti[i % len(confetti)]))
    return base, lay, {}


def paint_striped(e, idx, rng):
    base = P.hexc(STRIPE_BASE[idx])
    lay = layer(e)
    ink = P.hexc(STRIPE_INK[idx]) if STRIPE_INK[idx] else None

    def add(m, c):
        P.over(lay, P.tinted(m, c))

    if idx == 0:
        add(band_mask(e, 0.42, 0.62), ink)
    elif idx == 1:
        add(band_mask(e, 0.3, 0.42), ink)
        add(band_mask(e, 0.58, 0.7), ink)
    elif idx == 2:
        add(band_mask(e, 0.4, 0.62, "zigzag", teeth=8, amp=0.045), ink)
    elif idx == 3:
        add(band_mask(e, 0.26, 0.38, "wavy", teeth=5, amp=0.03), ink)
        add(band_mask(e, 0.56, 0.68, "wavy", teeth=5, amp=0.03, phase=0.5), ink)
    elif idx == 4:
        for f in (0.28, 0.5, 0.72):
            add(band_mask(e, f, f + 0.06), ink)
        d = ImageDraw.Draw(lay)
        for f in (0.39, 0.61):
            hw = e.half_width(f)
            for k in range(-3, 4):
                dot(d, e.cx + k * hw / 3.6, e.y(f), 3.2 * SS, P.lighter(ink, 0.3))
    elif idx == 5:
        add(band_mask(e, 0.24, 0.4, "zigzag", teeth=7, amp=0.04), ink)
        add(band_mask(e, 0.55, 0.71, "zigzag", teeth=7, amp=0.04, phase=0.5), P.hexc("ffd25c"))
    elif idx == 6:
        m = P.mask(e.size)
        d = ImageDraw.Draw(m)
        w, h = e.size
        step = 26 * SS
        for k in range(-12, 12):
            x = w / 2 + k * step
            d.polygon([(x, 0), (x + step * 0.5, 0), (x + step * 0.5 + h * 0.6, h), (x + h * 0.6, h)], fill=255)
        add(m, ink)
    else:
        cols = ["ff8fb5", "ffb36b", "ffe066", "7ed9a0", "6fc0ff", "b08cff"]
        for i, c in enumerate(cols):
            f0 = 0.12 + i * 0.13
            add(band_mask(e, f0, f0 + 0.13, "wavy", teeth=4, amp=0.012, phase=i * 0.2), P.hexc(c))
    return base, lay, {}


def paint_gilded(e, idx, rng):
    base = P.hexc(GILD_BASE[idx])
    lay = layer(e)

    def gold(m, f0=0.0, f1=1.0):
        P.over(lay, gold_fill(e, m, f0, f1))

    if idx == 0:
        gold(band_mask(e, -0.1, 0.26, "scallop", teeth=6, amp=0.03), -0.1, 0.3)
    elif idx == 1:
        gold(band_mask(e, 0.46, 0.58), 0.46, 0.58)
    elif idx == 2:
        gold(band_mask(e, 0.42, 0.6, "zigzag", teeth=7, amp=0.045), 0.38, 0.64)
    elif idx == 3:
        gold(band_mask(e, -0.1, 0.22, "scallop", teeth=6, amp=0.025), -0.1, 0.25)
        gold(band_mask(e, 0.54, 0.64), 0.54, 0.64)
    elif idx == 4:
        gold(band_mask(e, 0.5, 0.6), 0.5, 0.6)
        d = ImageDraw.Draw(lay)
        for f in (0.3, 0.78):
            hw = e.half_width(f)
            for k in range(-3, 4):
                m = P.ellipse_mask(e.size, (0, 0, 1, 1))
                x, y, r = e.cx + k * hw / 3.7, e.y(f), 4.2 * SS
                gold(P.ellipse_mask(e.size, (x - r, y - r, x + r, y + r)), f - 0.03, f + 0.03)
    elif idx == 5:
        gold(band_mask(e, 0.55, 1.2, "scallop", teeth=6, amp=0.04), 0.5, 1.0)
        d = ImageDraw.Draw(lay)
        for x, y, r in scatter(e, rng, 6, 4.0, 5.0):
            if y < e.y(0.5):
                dot(d, x, y, r, (255, 255, 255))
    elif idx == 6:
        m = P.mask(e.size)
        d = ImageDraw.Draw(m)
        w, h = e.size
        for k in range(-6, 7):
            pts = []
            for j in range(41):
                t = j / 40
                y = h * t
                x = w / 2 + k * 34 * SS + math.sin(t * math.pi * 2) * 10 * SS + (t - 0.5) * 60 * SS
                pts.append((x, y))
            d.line(pts, fill=255, width=int(9 * SS), joint="curve")
        gold(m)
    else:
        gold(P.solid(e.size, (0, 0, 0)).getchannel("A").point(lambda v: 255), 0.0, 1.0)
        d = ImageDraw.Draw(lay)
        for x, y, r in scatter(e, rng, 7, 6.5, 8.0):
            d.polygon(heart_points(x, y, r), fill=(255, 255, 255, 235))
        base = P.hexc("ffd84d")
    return base, lay, {"sheen": True}


def paint_jewelled(e, idx, rng):
    base = P.hexc(JEWEL_BASE[idx])
    lay = layer(e)
    gc = GEMS[idx]
    other = GEMS[(idx + 3) % len(GEMS)]

    def gold(m, f0=0.0, f1=1.0):
        P.over(lay, gold_fill(e, m, f0, f1))

    def gem_row(f, n, r, kinds=("round",), colours=(gc,)):
        hw = e.half_width(f) * 0.82
        for k in range(n):
            x = e.cx if n == 1 else e.cx - hw + 2 * hw * k / (n - 1)
            P.over(lay, gem(e.size, x, e.y(f), r * SS, colours[k % len(colours)], kinds[k % len(kinds)]))

    if idx == 0:
        gold(band_mask(e, 0.46, 0.6), 0.46, 0.6)
        gem_row(0.53, 1, 9, ("rhomb",))
    elif idx == 1:
        gold(band_mask(e, 0.46, 0.6), 0.46, 0.6)
        gem_row(0.53, 3, 6.5, ("round", "rhomb"))
    elif idx == 2:
        gold(band_mask(e, 0.44, 0.62, "scallop", teeth=5, amp=0.02), 0.44, 0.62)
        gem_row(0.53, 5, 5.5, ("round",), (gc, other))
    elif idx == 3:
        gold(band_mask(e, 0.5, 0.62), 0.5, 0.62)
        gem_row(0.56, 3, 5.5, ("round",))
        # a medallion near the top: a gold disc holding a gem
        mx, my, mr = e.cx, e.y(0.27), 11 * SS
        gold(P.ellipse_mask(e.size, (mx - mr, my - mr, mx + mr, my + mr)), 0.2, 0.34)
        P.over(lay, gem(e.size, mx, my, 6.5 * SS, other, "rhomb"))
    elif idx == 4:
        gold(band_mask(e, 0.32, 0.42), 0.32, 0.42)
        gold(band_mask(e, 0.62, 0.72), 0.62, 0.72)
        gem_row(0.37, 3, 5, ("rhomb",))
        gem_row(0.67, 4, 5, ("round",), (other,))
    elif idx == 5:
        gold(band_mask(e, 0.52, 0.62, "zigzag", teeth=6, amp=0.03), 0.48, 0.66)
        for i, (x, y, r) in enumerate(scatter(e, rng, 6, 5.0, 6.0)):
            if abs(y - e.y(0.57)) > 12 * SS:
                P.over(lay, gem(e.size, x, y, r, [gc, other][i % 2], "round"))
    elif idx == 6:
        # a necklace of drops hanging from a gold chain
        gold(band_mask(e, 0.36, 0.42, "wavy", teeth=3, amp=0.015), 0.34, 0.44)
        hw = e.half_width(0.45) * 0.8
        for k in range(5):
            x = e.cx - hw + 2 * hw * k / 4
            P.over(lay, gem(e.size, x, e.y(0.47) + (6 * SS if k == 2 else 0), (8 if k == 2 else 5.5) * SS, gc, "drop"))
        gem_row(0.74, 3, 5, ("round",), (other,))
    else:
        gold(band_mask(e, 0.47, 0.59), 0.47, 0.59)
        gem_row(0.53, 5, 5, ("rhomb", "round"), (gc, "ffb21f", "3f8cff"))
        cols = ["ff4f7b", "3f8cff", "2fc27a", "ffb21f", "9b5cff"]
        for i, (x, y, r) in enumerate(scatter(e, rng, 14, 3.5, 4.5)):
            if abs(y - e.y(0.53)) > 11 * SS:
                P.over(lay, gem(e.size, x, y, r, cols[i % len(cols)], "round"))
    return base, lay, {"sheen": True}


def paint_crowned(e, idx, rng):
    # a jewelled pattern from the other half of that family, so no crowned egg
    # repeats the egg eight levels below it; the crown grows with the level
    base, lay, extra = paint_jewelled(e, (idx + 4) % 8, rng)
    base = P.hexc(CROWN_BASE[idx])
    extra = dict(extra)
    extra["crown"] = (0.42 + idx * 0.045, [3, 3, 3, 5, 5, 5, 7, 7][idx], GEMS[idx])
    return base, lay, extra


def paint_legend(e, idx, rng):
    lay = layer(e)
    extra = {"sheen": True, "wings": True}
    if idx == 0:
        base = P.hexc("ffffff")
        cols = ["ff8fb5", "ffb36b", "ffe066", "7ed9a0", "6fc0ff", "b08cff"]
        for i, c in enumerate(cols):
            f0 = 0.05 + i * 0.16
            P.over(lay, P.tinted(band_mask(e, f0, f0 + 0.16, "wavy", teeth=4, amp=0.015, phase=i * 0.25), P.hexc(c)))
        extra["crown"] = (0.62, 5, "ffffff")
    elif idx == 1:
        base = P.hexc("5a4fcf")
        g = P.gradient(e.size, [(0.0, P.hexc("3b2f8f")), (0.6, P.hexc("6a4fd8")), (1.0, P.hexc("d86fd0"))])
        P.over(lay, P.clip(g, e.mask))
        d = ImageDraw.Draw(lay)
        for x, y, r in scatter(e, rng, 30, 1.2, 2.6, tries=900):
            dot(d, x, y, r, (255, 255, 240))
        for x, y, r in scatter(e, rng, 5, 5, 7):
            d.polygon(P.sparkle_points(x, y, r * 1.4, r * 0.25), fill=(255, 246, 200, 255))
        # crescent moon
        mx, my, mr = e.cx + e.rx * 0.2, e.y(0.55), 17 * SS
        moon = P.ellipse_mask(e.size, (mx - mr, my - mr, mx + mr, my + mr))
        cut = P.ellipse_mask(e.size, (mx - mr * 0.45, my - mr * 1.15, mx + mr * 1.35, my + mr * 0.65))
        P.over(lay, gold_fill(e, P.ImageChops.subtract(moon, cut), 0.4, 0.7))
        extra["crown"] = (0.66, 7, "3f8cff")
    else:
        base = P.hexc("ffe27a")
        P.over(lay, gold_fill(e, e.mask.copy(), 0.0, 1.0))
        d = ImageDraw.Draw(lay)
        for f in (0.35, 0.7):
            P.over(lay, P.tinted(band_mask(e, f, f + 0.05), (255, 250, 230), 0.9))
        hw = e.half_width(0.52) * 0.8
        cols = ["ff4f7b", "3f8cff", "2fc27a", "9b5cff", "ff4f7b"]
        for k in range(5):
            x = e.cx - hw + 2 * hw * k / 4
            P.over(lay, gem(e.size, x, e.y(0.525), (9 if k == 2 else 6) * SS, cols[k], "rhomb" if k == 2 else "round"))
        extra["crown"] = (0.74, 7, "ff4f7b")
        extra["halo"] = True
        extra["rays"] = True
    return base, lay, extra


FAMILIES = [paint_plain, paint_spotted, paint_striped, paint_gilded, paint_jewelled, paint_crowned, paint_legend]


def egg_height(level, crowned):
    h = 104 + (level - 1) * 0.42  # eggs grow with their level
    return h * (0.8 if crowned else 1.0)


def make_egg(level):
    """Renders egg picture number `level` (1..51) at CELL x CELL."""
    fam = min((level - 1) // 8, 6)
    idx = (level - 1) - fam * 8
    rng = random.Random(1000 + level)
    crowned = fam >= 5
    # the crown and its balls rise about a third of the egg's height above its top
    crown_room = 0.36 if crowned else 0.0
    e = Egg(egg_height(level, crowned), crown_room)
    base, pattern, extra = FAMILIES[fam](e, idx, rng)

    img = Image.new("RGBA", e.size, (0, 0, 0, 0))
    # behind the egg: rays, glow, halo back, wings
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
    if fam == 6:
        glow = P.blur(P.grow(e.mask, 4 * SS), 6 * SS)
        # fade it out towards the picture's bottom edge, where the egg stands
        fade = P.gradient(e.size, [(0.0, (255, 255, 255, 255)), (0.86, (255, 255, 255, 255)), (1.0, (255, 255, 255, 0))]).getchannel("A")
        glow = P.ImageChops.multiply(glow, fade)
        P.over(img, P.tinted(glow, P.hexc("fff3b0") if idx != 1 else P.hexc("c9b8ff"), 0.9))
    # soft ground shadow
    sh = P.ellipse_mask(e.size, (e.cx - e.rx * 0.85, e.bottom - 7 * SS, e.cx + e.rx * 0.85, e.bottom + 7 * SS))
    P.over(img, P.tinted(P.blur(sh, 3.5 * SS), (70, 50, 90), 0.28))
    if extra.get("wings"):
        span = e.rx * 1.05
        P.over(img, wing(e.size, e.cx - e.rx * 0.72, e.cy - e.ry * 0.05, span))
        P.over(img, wing(e.size, e.cx + e.rx * 0.72, e.cy - e.ry * 0.05, span, flip=True))

    outline = P.darker(base, 0.42) if fam != 6 or idx != 1 else P.hexc("2a1f66")
    if fam == 3 and idx == 7 or (fam == 6 and idx == 2):
        outline = GOLD_LINE
    body = P.shaded_shape(e.mask, base, outline=outline, outline_w=2.8 * SS, rim=0.0, highlight=0.0)
    P.over(body, P.clip(pattern, e.mask))
    P.paint_shading(body, e.mask, base, rim=0.42, highlight=0.0)
    # gloss: a big soft highlight and a small crisp one
    hb = (e.cx - e.rx * 0.62, e.top + e.ry * 0.22, e.cx - e.rx * 0.05, e.top + e.ry * 0.95)
    hm = P.blur(P.ellipse_mask(e.size, hb), 6 * SS)
    P.over(body, P.tinted(P.ImageChops.multiply(hm, e.mask), (255, 255, 255), 0.55))
    sx, sy, sr = e.cx - e.rx * 0.38, e.top + e.ry * 0.42, 4.5 * SS
    P.over(body, P.tinted(P.ellipse_mask(e.size, (sx - sr, sy - sr * 1.4, sx + sr, sy + sr * 1.4)), (255, 255, 255), 0.85))
    if extra.get("sheen"):
        d = P.mask(e.size)
        ImageDraw.Draw(d).polygon(P.sparkle_points(e.cx + e.rx * 0.45, e.y(0.3), 7 * SS, 1.6 * SS, sharp=3), fill=255)
        P.over(body, P.tinted(d, (255, 255, 255), 0.95))
    P.over(img, body)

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
        # halo sits behind the crown's top: draw it first below the crown
        img = Image.alpha_composite(halo, img)
    return P.reduce(img, CELL, CELL)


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
