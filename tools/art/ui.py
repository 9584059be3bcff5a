"""The "UI" atlas: station slots, buttons, panels, icons, bars and effects.

Sizes are in the 720 x 1280 design space. Stretchable pictures carry a
9-slice border (left, bottom, right, top) that covers their rounded corners,
outlines and the darker lip of buttons, so any size keeps crisp corners.
"""

import math

from PIL import Image, ImageDraw

import eggs
import paint as P
from paint import SS

# face, lip and outline of each button colour
BUTTON = {
    "green": ("86dd5c", "52b23c", "3a8a2c"),
    "yellow": ("ffd650", "f0a622", "bf7a12"),
    "blue": ("70c6ff", "3b95e2", "2c6cb0"),
    "pink": ("ff93b5", "e6628c", "b5446a"),
    "purple": ("bb95ff", "8b64e2", "6544b2"),
    "orange": ("ffac5e", "ee7f2e", "bb5a1c"),
    "grey": ("d9d5df", "aca6b6", "867f92"),
}
CREAM = P.hexc("fff8ea")
PANEL_LINE = P.hexc("e3b98a")
TEXT_BROWN = P.hexc("8a5a3a")


def reduce(img, w, h):
    return P.reduce(img, w, h)


# ---------------------------------------------------------------- plates


def button_plate(w, h, colour, radius=None, lip=8, outline=3):
    """A pill button: outline, darker lip at the bottom, gradient face and a
    soft gloss band along the top."""
    face, lipc, line = (P.hexc(c) for c in BUTTON[colour])
    radius = min(h / 2.0, radius if radius is not None else h / 2.0)
    W, H, R, L, O = w * SS, h * SS, radius * SS, lip * SS, outline * SS
    img = P.canvas(w, h)
    full = P.rrect_mask(img.size, (0, 0, W - 1, H - 1), R)
    P.over(img, P.tinted(full, line))
    lip_m = P.rrect_mask(img.size, (O, O, W - 1 - O, H - 1 - O), R - O)
    P.over(img, P.tinted(lip_m, lipc))
    face_m = P.rrect_mask(img.size, (O, O, W - 1 - O, H - 1 - O - L), R - O)
    g = P.gradient(img.size, [(0.0, P.lighter(face, 0.35)), (0.5, face), (1.0, P.shade(face, -0.05, 0.05))])
    P.over(img, P.clip(g, face_m))
    gloss = P.rrect_mask(img.size, (O + R * 0.35, O + 3 * SS, W - 1 - O - R * 0.35, O + (H - L) * 0.38), R * 0.5)
    P.over(img, P.tinted(P.blur(gloss, 1.2 * SS), (255, 255, 255), 0.45))
    border = (int(radius + 2), int(lip + outline + radius * 0.5 + 2), int(radius + 2), int(outline + radius * 0.5 + 2))
    return reduce(img, w, h), {"border": border}


def round_plate(d, colour, lip=6, outline=3):
    face, lipc, line = (P.hexc(c) for c in BUTTON[colour])
    S, L, O = d * SS, lip * SS, outline * SS
    img = P.canvas(d, d)
    P.over(img, P.tinted(P.ellipse_mask(img.size, (0, 0, S - 1, S - 1)), line))
    P.over(img, P.tinted(P.ellipse_mask(img.size, (O, O, S - 1 - O, S - 1 - O)), lipc))
    fm = P.ellipse_mask(img.size, (O, O, S - 1 - O, S - 1 - O - L))
    g = P.gradient(img.size, [(0.0, P.lighter(face, 0.4)), (0.55, face), (1.0, P.shade(face, -0.05, 0.05))])
    P.over(img, P.clip(g, fm))
    gl = P.ellipse_mask(img.size, (S * 0.22, S * 0.08, S * 0.78, S * 0.36))
    P.over(img, P.tinted(P.blur(gl, 1.5 * SS), (255, 255, 255), 0.45))
    return img


def panel(w, h, radius, fill, line, outline=3, inner_line=None, shadow=True):
    W, H, R, O = w * SS, h * SS, radius * SS, outline * SS
    img = P.canvas(w, h)
    off = 4 * SS if shadow else 0
    full = P.rrect_mask(img.size, (0, 0, W - 1, H - 1 - off), R)
    if shadow:
        P.over(img, P.tinted(P.rrect_mask(img.size, (0, off, W - 1, H - 1), R), P.darker(line, 0.25), 0.55))
    P.over(img, P.tinted(full, line))
    body = P.rrect_mask(img.size, (O, O, W - 1 - O, H - 1 - O - off), R - O)
    g = P.gradient(img.size, [(0.0, P.lighter(fill, 0.4)), (0.15, fill), (1.0, P.shade(fill, -0.03))])
    P.over(img, P.clip(g, body))
    if inner_line:
        ring = P.ImageChops.subtract(
            P.rrect_mask(img.size, (O * 3, O * 3, W - 1 - O * 3, H - 1 - O * 3 - off), R - O * 3),
            P.rrect_mask(img.size, (O * 3.8, O * 3.8, W - 1 - O * 3.8, H - 1 - O * 3.8 - off), R - O * 3.8),
        )
        P.over(img, P.tinted(ring, inner_line, 0.9))
    b = int(radius + outline * 4 + 2)
    return reduce(img, w, h), {"border": (b, b + (4 if shadow else 0), b, b)}


# ---------------------------------------------------------------- glyphs
# Each glyph is a mask drawn in a unit box; style() turns it into a picture.


def glyph_canvas(s):
    m = P.mask((s, s))
    return m, ImageDraw.Draw(m)


def g_basket(s):
    m, d = glyph_canvas(s)
    d.arc((s * 0.28, s * 0.1, s * 0.72, s * 0.6), 180, 360, fill=255, width=int(s * 0.08))
    d.polygon([(s * 0.1, s * 0.38), (s * 0.9, s * 0.38), (s * 0.78, s * 0.88), (s * 0.22, s * 0.88)], fill=255)
    d.rounded_rectangle((s * 0.06, s * 0.32, s * 0.94, s * 0.46), radius=s * 0.05, fill=255)
    for fx in (0.36, 0.5, 0.64):
        d.line([(s * fx, s * 0.53), (s * fx, s * 0.78)], fill=0, width=int(s * 0.055))
    return m


def g_trash(s):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.38, s * 0.06, s * 0.62, s * 0.2), radius=s * 0.05, fill=255)
    d.rectangle((s * 0.44, s * 0.12, s * 0.56, s * 0.18), fill=0)
    d.rounded_rectangle((s * 0.12, s * 0.16, s * 0.88, s * 0.3), radius=s * 0.06, fill=255)
    d.polygon([(s * 0.2, s * 0.34), (s * 0.8, s * 0.34), (s * 0.73, s * 0.92), (s * 0.27, s * 0.92)], fill=255)
    for fx in (0.38, 0.5, 0.62):
        d.line([(s * fx, s * 0.44), (s * fx, s * 0.82)], fill=0, width=int(s * 0.055))
    return m


def g_bolt(s):
    m, d = glyph_canvas(s)
    d.polygon(
        [(s * 0.6, s * 0.04), (s * 0.18, s * 0.56), (s * 0.46, s * 0.56), (s * 0.36, s * 0.96), (s * 0.84, s * 0.4), (s * 0.54, s * 0.4), (s * 0.66, s * 0.04)],
        fill=255,
    )
    return m


def g_gear(s):
    m, d = glyph_canvas(s)
    c = s / 2
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = s * (0.46 if (i % 4) in (0, 1) else 0.34)
        pts.append((c + r * math.cos(a + 0.2), c + r * math.sin(a + 0.2)))
    d.polygon(pts, fill=255)
    d.ellipse((c - s * 0.14, c - s * 0.14, c + s * 0.14, c + s * 0.14), fill=0)
    return m


def g_clipboard(s):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.16, s * 0.12, s * 0.84, s * 0.94), radius=s * 0.1, fill=255)
    d.rounded_rectangle((s * 0.34, s * 0.04, s * 0.66, s * 0.2), radius=s * 0.06, fill=255)
    d.rounded_rectangle((s * 0.26, s * 0.26, s * 0.74, s * 0.86), radius=s * 0.04, fill=0)
    d.line([(s * 0.33, s * 0.52), (s * 0.45, s * 0.64), (s * 0.68, s * 0.38)], fill=255, width=int(s * 0.08), joint="curve")
    d.line([(s * 0.34, s * 0.76), (s * 0.66, s * 0.76)], fill=255, width=int(s * 0.06))
    return m


def g_cross(s):
    m, d = glyph_canvas(s)
    w = int(s * 0.2)
    d.line([(s * 0.22, s * 0.22), (s * 0.78, s * 0.78)], fill=255, width=w)
    d.line([(s * 0.78, s * 0.22), (s * 0.22, s * 0.78)], fill=255, width=w)
    r = w / 2
    for x, y in [(0.22, 0.22), (0.78, 0.78), (0.78, 0.22), (0.22, 0.78)]:
        d.ellipse((s * x - r, s * y - r, s * x + r, s * y + r), fill=255)
    return m


def g_plus(s):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.4, s * 0.14, s * 0.6, s * 0.86), radius=s * 0.1, fill=255)
    d.rounded_rectangle((s * 0.14, s * 0.4, s * 0.86, s * 0.6), radius=s * 0.1, fill=255)
    return m


def g_video(s):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.06, s * 0.24, s * 0.68, s * 0.76), radius=s * 0.12, fill=255)
    d.polygon([(s * 0.64, s * 0.5), (s * 0.94, s * 0.28), (s * 0.94, s * 0.72)], fill=255)
    d.polygon([(s * 0.28, s * 0.37), (s * 0.5, s * 0.5), (s * 0.28, s * 0.63)], fill=0)
    return m


def g_lock(s):
    m, d = glyph_canvas(s)
    d.arc((s * 0.26, s * 0.08, s * 0.74, s * 0.62), 180, 360, fill=255, width=int(s * 0.1))
    d.line([(s * 0.31, s * 0.35), (s * 0.31, s * 0.46)], fill=255, width=int(s * 0.1))
    d.line([(s * 0.69, s * 0.35), (s * 0.69, s * 0.46)], fill=255, width=int(s * 0.1))
    d.rounded_rectangle((s * 0.16, s * 0.42, s * 0.84, s * 0.94), radius=s * 0.1, fill=255)
    d.ellipse((s * 0.43, s * 0.56, s * 0.57, s * 0.7), fill=0)
    d.rectangle((s * 0.47, s * 0.64, s * 0.53, s * 0.8), fill=0)
    return m


def g_speaker(s, on=True):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.08, s * 0.36, s * 0.3, s * 0.64), radius=s * 0.04, fill=255)
    d.polygon([(s * 0.22, s * 0.36), (s * 0.5, s * 0.14), (s * 0.5, s * 0.86), (s * 0.22, s * 0.64)], fill=255)
    if on:
        d.arc((s * 0.42, s * 0.3, s * 0.7, s * 0.7), -50, 50, fill=255, width=int(s * 0.08))
        d.arc((s * 0.42, s * 0.14, s * 0.9, s * 0.86), -50, 50, fill=255, width=int(s * 0.08))
    else:
        w = int(s * 0.09)
        d.line([(s * 0.6, s * 0.36), (s * 0.88, s * 0.64)], fill=255, width=w)
        d.line([(s * 0.88, s * 0.36), (s * 0.6, s * 0.64)], fill=255, width=w)
    return m


def g_note(s, on=True):
    m, d = glyph_canvas(s)
    d.ellipse((s * 0.1, s * 0.62, s * 0.38, s * 0.86), fill=255)
    d.ellipse((s * 0.56, s * 0.52, s * 0.84, s * 0.76), fill=255)
    d.line([(s * 0.35, s * 0.74), (s * 0.35, s * 0.2)], fill=255, width=int(s * 0.08))
    d.line([(s * 0.81, s * 0.64), (s * 0.81, s * 0.1)], fill=255, width=int(s * 0.08))
    d.polygon([(s * 0.31, s * 0.16), (s * 0.85, s * 0.06), (s * 0.85, s * 0.22), (s * 0.31, s * 0.32)], fill=255)
    if not on:
        slash(d, s)
    return m


def g_phone(s, on=True):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.32, s * 0.1, s * 0.68, s * 0.9), radius=s * 0.08, fill=255)
    d.rounded_rectangle((s * 0.38, s * 0.2, s * 0.62, s * 0.74), radius=s * 0.03, fill=0)
    if on:
        for sx in (1, -1):
            x0 = 0.5 + sx * 0.28
            x1 = 0.5 + sx * 0.4
            d.line([(s * x0, s * 0.32), (s * x1, s * 0.42), (s * x0, s * 0.52), (s * x1, s * 0.62)], fill=255, width=int(s * 0.06), joint="curve")
    else:
        slash(d, s)
    return m


def slash(d, s):
    d.line([(s * 0.12, s * 0.12), (s * 0.88, s * 0.88)], fill=0, width=int(s * 0.2))
    d.line([(s * 0.12, s * 0.12), (s * 0.88, s * 0.88)], fill=255, width=int(s * 0.09))


def g_hammer(s):
    m, d = glyph_canvas(s)
    # handle from the lower left up to the head; the head lies across it
    hx0, hy0, hx1, hy1 = s * 0.2, s * 0.88, s * 0.58, s * 0.42
    d.line([(hx0, hy0), (hx1, hy1)], fill=255, width=int(s * 0.13))
    r = s * 0.065
    d.ellipse((hx0 - r, hy0 - r, hx0 + r, hy0 + r), fill=255)
    ux, uy = (hx1 - hx0), (hy1 - hy0)
    ul = math.hypot(ux, uy)
    ux, uy = ux / ul, uy / ul
    px, py = -uy, ux
    cx, cy = hx1 + ux * s * 0.06, hy1 + uy * s * 0.06
    half_len, half_th = s * 0.3, s * 0.15
    corners = []
    for a_, b_ in ((1, 1), (1, -1), (-1, -1), (-1, 1)):
        corners.append((cx + px * half_len * a_ + ux * half_th * b_, cy + py * half_len * a_ + uy * half_th * b_))
    d.polygon(corners, fill=255)
    # a groove across each end of the head
    for k in (0.62, -0.62):
        x, y = cx + px * half_len * k, cy + py * half_len * k
        d.line([(x - ux * half_th * 1.1, y - uy * half_th * 1.1), (x + ux * half_th * 1.1, y + uy * half_th * 1.1)], fill=0, width=int(s * 0.04))
    return m


def g_gift(s):
    m, d = glyph_canvas(s)
    d.rounded_rectangle((s * 0.14, s * 0.46, s * 0.86, s * 0.92), radius=s * 0.06, fill=255)
    d.rounded_rectangle((s * 0.08, s * 0.3, s * 0.92, s * 0.48), radius=s * 0.06, fill=255)
    d.ellipse((s * 0.24, s * 0.08, s * 0.5, s * 0.34), fill=255)
    d.ellipse((s * 0.5, s * 0.08, s * 0.76, s * 0.34), fill=255)
    d.ellipse((s * 0.32, s * 0.16, s * 0.46, s * 0.28), fill=0)
    d.ellipse((s * 0.54, s * 0.16, s * 0.68, s * 0.28), fill=0)
    d.rectangle((s * 0.44, s * 0.3, s * 0.56, s * 0.92), fill=0)
    return m


def g_arrow_up(s):
    m, d = glyph_canvas(s)
    d.polygon([(s * 0.5, s * 0.06), (s * 0.92, s * 0.5), (s * 0.66, s * 0.5), (s * 0.66, s * 0.92), (s * 0.34, s * 0.92), (s * 0.34, s * 0.5), (s * 0.08, s * 0.5)], fill=255)
    return m


def g_check(s):
    m, d = glyph_canvas(s)
    d.line([(s * 0.16, s * 0.52), (s * 0.4, s * 0.76), (s * 0.86, s * 0.24)], fill=255, width=int(s * 0.17), joint="curve")
    for x, y in [(0.16, 0.52), (0.86, 0.24)]:
        r = s * 0.085
        d.ellipse((s * x - r, s * y - r, s * x + r, s * y + r), fill=255)
    return m


def g_back(s):
    m, d = glyph_canvas(s)
    d.line([(s * 0.62, s * 0.16), (s * 0.3, s * 0.5), (s * 0.62, s * 0.84)], fill=255, width=int(s * 0.17), joint="curve")
    return m


def style_white(gm, line, w=2.6):
    """White glyph with a coloured outline and a soft drop, for buttons."""
    img = Image.new("RGBA", gm.size, (0, 0, 0, 0))
    P.over(img, P.tinted(P.blur(P.shift(P.grow(gm, w * SS), 0, 1.5 * SS), 1.2 * SS), P.darker(line, 0.2), 0.5))
    P.over(img, P.tinted(P.grow(gm, w * SS), line))
    g = P.gradient(gm.size, [(0.0, (255, 255, 255)), (1.0, P.hexc("f1ecff"))])
    P.over(img, P.clip(g, gm))
    return img


def style_colour(gm, fill, line=None, w=2.4):
    line = line or P.darker(fill, 0.45)
    return P.shaded_shape(gm, fill, outline=line, outline_w=w * SS, rim=0.3, highlight=0.35)


def glyph_on_canvas(fn, box_px, size_px, *args):
    """Draws glyph fn in a box of box_px inside a size_px square."""
    s = size_px * SS
    g = fn(int(box_px * SS), *args) if args else fn(int(box_px * SS))
    m = P.mask((s, s))
    off = (s - g.size[0]) // 2
    m.paste(g, (off, off))
    return m


def icon(fn, size_px, fill, *args, box=0.78):
    gm = glyph_on_canvas(fn, size_px * box, size_px, *args)
    return reduce(style_colour(gm, P.hexc(fill) if isinstance(fill, str) else fill), size_px, size_px)


def round_button(d, colour, fn, *args, box=0.5):
    img = round_plate(d, colour)
    line = P.hexc(BUTTON[colour][2])
    gm = glyph_on_canvas(fn, d * box, d, *args)
    gm = P.shift(gm, 0, -3 * SS)
    P.over(img, style_white(gm, line))
    return reduce(img, d, d)


# ---------------------------------------------------------------- pictures


def coupon_picture(size_px):
    """A red envelope with a golden seal."""
    s = size_px * SS
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    box = (s * 0.16, s * 0.06, s * 0.84, s * 0.94)
    body = P.rrect_mask(img.size, box, s * 0.09)
    red = P.hexc("f4504e")
    P.over(img, P.shaded_shape(body, red, outline=P.hexc("a8232c"), outline_w=s * 0.03, top=P.hexc("ff7a6a"), bottom=P.hexc("d83a3e"), rim=0.35, highlight=0.0))
    flap = P.mask(img.size)
    ImageDraw.Draw(flap).chord((box[0] - s * 0.1, box[1] - s * 0.44, box[2] + s * 0.1, s * 0.46), 0, 180, fill=255)
    flap = P.ImageChops.multiply(flap, body)
    P.over(img, P.tinted(P.shift(flap, 0, s * 0.02), P.hexc("b82b34"), 0.7))
    P.over(img, P.clip(P.gradient(img.size, [(0.0, P.hexc("ff8a78")), (0.5, P.hexc("f25a54"))]), flap))
    cx, cy, r = s / 2, s * 0.46, s * 0.14
    seal = P.ellipse_mask(img.size, (cx - r, cy - r, cx + r, cy + r))
    P.over(img, P.shaded_shape(seal, P.hexc("ffd34d"), outline=P.hexc("b86e08"), outline_w=s * 0.02, top=P.hexc("fff2a8"), bottom=P.hexc("f2a51c"), rim=0.4, highlight=0.4))
    dm = P.polygon_mask(img.size, [(cx, cy - r * 0.55), (cx + r * 0.45, cy), (cx, cy + r * 0.55), (cx - r * 0.45, cy)])
    P.over(img, P.tinted(dm, P.hexc("e0901a")))
    gloss = P.blur(P.rrect_mask(img.size, (s * 0.24, s * 0.62, s * 0.34, s * 0.86), s * 0.04), s * 0.01)
    P.over(img, P.tinted(gloss, (255, 255, 255), 0.3))
    return reduce(img, size_px, size_px)


def slot(size, highlight=False):
    """A station: a soft rounded plate with a nest-like dimple where the egg sits."""
    W = size * SS
    img = P.canvas(size, size)
    R = 38 * SS
    off = 5 * SS
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, off, W - 1, W - 1), R), P.hexc("b9d9a6"), 0.9))
    line = P.hexc("f4c542") if highlight else P.hexc("d9c7a4")
    fill = P.hexc("fffbe8") if highlight else P.hexc("fdf6e4")
    face = P.rrect_mask(img.size, (0, 0, W - 1, W - 1 - off), R)
    P.over(img, P.tinted(face, line))
    inner = P.rrect_mask(img.size, (3 * SS, 3 * SS, W - 1 - 3 * SS, W - 1 - off - 3 * SS), R - 3 * SS)
    g = P.gradient(img.size, [(0.0, P.lighter(fill, 0.5)), (1.0, P.shade(fill, -0.03))])
    P.over(img, P.clip(g, inner))
    # the dimple
    cx, cy = W / 2, W * 0.64
    nest = P.ellipse_mask(img.size, (cx - W * 0.33, cy - W * 0.14, cx + W * 0.33, cy + W * 0.14))
    nest_col = P.hexc("f3e2bd") if not highlight else P.hexc("ffe9a6")
    P.over(img, P.tinted(P.blur(nest, 2 * SS), nest_col))
    P.over(img, P.tinted(P.inner_rim(nest, 6 * SS, dx=0, dy=-5 * SS), P.hexc("d8bf8f"), 0.6))
    if highlight:
        ring = P.ImageChops.subtract(inner, P.shrink(inner, 7 * SS))
        P.over(img, P.tinted(P.blur(ring, 3 * SS), P.hexc("ffd84d"), 0.9))
        for fx, fy, r in [(0.14, 0.16, 9), (0.86, 0.2, 7), (0.82, 0.84, 6)]:
            sp = P.polygon_mask(img.size, P.sparkle_points(W * fx, W * fy, r * SS, r * 0.22 * SS, sharp=3))
            P.over(img, P.tinted(sp, P.hexc("ffd84d")))
    return reduce(img, size, size), {"border": (42, 47, 42, 42)}


def board_panel(w, h):
    img, extra = panel(w, h, 44, P.hexc("eaf7df"), P.hexc("a9d68e"), outline=4, inner_line=P.hexc("ffffff"))
    return img, extra


def pill(w, h, fill, line, outline=2.5, inner=None, alpha=255):
    W, H, O = w * SS, h * SS, outline * SS
    img = P.canvas(w, h)
    R = H / 2
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1), R), P.rgba(line, alpha)))
    body = P.rrect_mask(img.size, (O, O, W - 1 - O, H - 1 - O), R - O)
    if inner:
        g = P.gradient(img.size, inner)
        P.over(img, P.clip(g, body))
    else:
        P.over(img, P.tinted(body, P.rgba(fill, alpha)))
    side = int(h / 2 + 1)
    vert = (h - 1) // 2
    return img, {"border": (side, vert, side, vert)}


def progress_track(w, h):
    img, extra = pill(w, h, None, P.hexc("8a6a9a"), 2.5, [(0.0, P.hexc("5e4a72")), (1.0, P.hexc("80699a"))])
    inner = P.inner_rim(P.rrect_mask(img.size, (2.5 * SS, 2.5 * SS, w * SS - 2.5 * SS, h * SS - 2.5 * SS), h * SS / 2), 3 * SS, 0, 2 * SS)
    P.over(img, P.tinted(inner, (40, 30, 60), 0.5))
    return reduce(img, w, h), extra


def progress_fill(w, h):
    img, extra = pill(w, h, None, P.hexc("4fae3a"), 2, [(0.0, P.hexc("d8ff9a")), (0.45, P.hexc("8ee05a")), (1.0, P.hexc("5cbf3e"))])
    gl = P.rrect_mask(img.size, (h * SS * 0.3, 3 * SS, w * SS - h * SS * 0.3, h * SS * 0.4), h * SS * 0.15)
    P.over(img, P.tinted(P.blur(gl, 1 * SS), (255, 255, 255), 0.5))
    return reduce(img, w, h), extra


def balance_bar(w, h):
    img, extra = pill(w, h, (60, 40, 90), (255, 255, 255), 2.5, [(0.0, (70, 50, 100, 150)), (1.0, (50, 34, 80, 170))], alpha=200)
    return reduce(img, w, h), extra


def badge(w, h):
    img, extra = pill(w, h, None, (255, 255, 255), 2.5, [(0.0, P.hexc("ffb36b")), (1.0, P.hexc("f27d3a"))])
    return reduce(img, w, h), extra


def red_dot(d):
    S = d * SS
    img = P.canvas(d, d)
    P.over(img, P.tinted(P.ellipse_mask(img.size, (0, 0, S - 1, S - 1)), (255, 255, 255)))
    m = P.ellipse_mask(img.size, (3 * SS, 3 * SS, S - 1 - 3 * SS, S - 1 - 3 * SS))
    P.over(img, P.shaded_shape(m, P.hexc("ff4a4a"), top=P.hexc("ff8a7a"), bottom=P.hexc("e02a3a"), rim=0.3, highlight=0.7))
    return reduce(img, d, d)


def toast(w, h):
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1), 22 * SS), (40, 28, 60, 190)))
    return reduce(img, w, h), {"border": (24, 24, 24, 24)}


def white(d):
    img = Image.new("RGBA", (d, d), (255, 255, 255, 255))
    return img, {"border": (2, 2, 2, 2)}


def title_ribbon(w, h):
    """A banner for dialog titles: a pink ribbon with folded ends."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    fold = 26 * SS
    line = P.hexc("c04a74")
    # the folded ends sit lower, behind the main band, with a notch cut in
    ew = fold * 1.6
    o = 3 * SS  # room for the outline inside the picture
    left_end = [(o, H * 0.26), (ew, H * 0.26), (ew, H - o), (o, H - o), (o + fold * 0.45, H * 0.6)]
    right_end = [(W - 1 - ew, H * 0.26), (W - 1 - o, H * 0.26), (W - 1 - o - fold * 0.45, H * 0.6), (W - 1 - o, H - o), (W - 1 - ew, H - o)]
    for pts in (left_end, right_end):
        m = P.polygon_mask(img.size, pts)
        P.over(img, P.shaded_shape(m, P.hexc("e8628c"), outline=line, outline_w=2.5 * SS, rim=0.2, highlight=0.0))
    main = P.rrect_mask(img.size, (fold, 0, W - 1 - fold, H * 0.8), 14 * SS)
    P.over(img, P.shaded_shape(main, P.hexc("ff8fb1"), outline=line, outline_w=3 * SS, top=P.hexc("ffb8cf"), rim=0.25, highlight=0.0))
    gl = P.rrect_mask(img.size, (fold + 14 * SS, 5 * SS, W - fold - 14 * SS, H * 0.3), 8 * SS)
    P.over(img, P.tinted(P.blur(gl, 1.2 * SS), (255, 255, 255), 0.4))
    return reduce(img, w, h), {"border": (int(fold / SS + 18), int(h * 0.4), int(fold / SS + 18), int(h * 0.4))}


def dialog_frame(w, h):
    """Dialog body: a pink outer rim around a cream card with a dotted inner border."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    off = 6 * SS
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, off, W - 1, H - 1), 44 * SS), P.hexc("b5446a"), 0.6))
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1 - off), 44 * SS), P.hexc("c04a74")))
    rim = P.rrect_mask(img.size, (3 * SS, 3 * SS, W - 1 - 3 * SS, H - 1 - off - 3 * SS), 41 * SS)
    P.over(img, P.clip(P.gradient(img.size, [(0.0, P.hexc("ffb0c8")), (0.2, P.hexc("ff93b5")), (1.0, P.hexc("f77ca3"))]), rim))
    card = P.rrect_mask(img.size, (14 * SS, 14 * SS, W - 1 - 14 * SS, H - 1 - off - 14 * SS), 32 * SS)
    P.over(img, P.tinted(P.grow(card, 2 * SS), P.hexc("d9668e")))
    P.over(img, P.clip(P.gradient(img.size, [(0.0, P.hexc("fffdf6")), (1.0, P.hexc("fff3de"))]), card))
    P.over(img, P.tinted(P.inner_rim(card, 6 * SS, 0, 3 * SS), P.hexc("e8c9a0"), 0.5))
    return reduce(img, w, h), {"border": (56, 62, 56, 56)}


def cell_panel(w, h):
    return panel(w, h, 26, P.hexc("ffffff"), P.hexc("f0cfa8"), outline=3, shadow=True)


def glow(d, colour):
    S = d * SS
    g = P.radial((S, S), (S / 2, S / 2), S / 2, P.rgba(colour, 255), P.rgba(colour, 0))
    a = g.getchannel("A").point(lambda v: int(255 * (v / 255.0) ** 1.8))
    g.putalpha(a)
    return reduce(g, d, d)


def rays(d, n=14, colour="fff2a8"):
    S = d * SS
    m = P.mask((S, S))
    dr = ImageDraw.Draw(m)
    c = S / 2
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = a0 + math.pi / n * 0.9
        dr.polygon([(c, c), (c + S * math.cos(a0), c + S * math.sin(a0)), (c + S * math.cos(a1), c + S * math.sin(a1))], fill=255)
    fade = P.radial((S, S), (c, c), S / 2, (255, 255, 255, 255), (255, 255, 255, 0)).getchannel("A")
    m = P.ImageChops.multiply(m, fade)
    return reduce(P.tinted(P.blur(m, 2 * SS), P.hexc(colour)), d, d)


def sparkle(d, colour="ffffff"):
    S = d * SS
    img = P.canvas(d, d)
    P.over(img, P.tinted(P.blur(P.ellipse_mask(img.size, (S * 0.3, S * 0.3, S * 0.7, S * 0.7)), S * 0.1), P.hexc("fff3a0"), 0.8))
    sp = P.polygon_mask(img.size, P.sparkle_points(S / 2, S / 2, S * 0.48, S * 0.06, sharp=3))
    P.over(img, P.tinted(sp, P.hexc(colour)))
    return reduce(img, d, d)


def star(d):
    S = d * SS
    m = P.polygon_mask((S, S), P.star_points(S / 2, S * 0.53, S * 0.44, S * 0.2))
    img = P.shaded_shape(m, P.hexc("ffd84d"), outline=P.hexc("d98a0c"), outline_w=2 * SS, top=P.hexc("fff3a0"), rim=0.3, highlight=0.4)
    return reduce(img, d, d)


def ring(d):
    S = d * SS
    m = P.ImageChops.subtract(P.ellipse_mask((S, S), (S * 0.06, S * 0.06, S * 0.94, S * 0.94)), P.ellipse_mask((S, S), (S * 0.16, S * 0.16, S * 0.84, S * 0.84)))
    img = P.tinted(P.blur(m, S * 0.02), (255, 255, 255))
    return reduce(img, d, d)


def puff(d):
    """A soft cloud puff for merges."""
    S = d * SS
    m = P.mask((S, S))
    dr = ImageDraw.Draw(m)
    for fx, fy, fr in [(0.5, 0.5, 0.3), (0.3, 0.56, 0.2), (0.7, 0.56, 0.2), (0.42, 0.34, 0.2), (0.62, 0.36, 0.18), (0.5, 0.68, 0.2)]:
        dr.ellipse((S * (fx - fr), S * (fy - fr), S * (fx + fr), S * (fy + fr)), fill=255)
    img = P.shaded_shape(m, (255, 255, 255), outline=P.hexc("d8d0f0"), outline_w=2 * SS, top=(255, 255, 255), bottom=P.hexc("ece6ff"), rim=0.3, highlight=0.0)
    return reduce(img, d, d)


def fly_egg(d):
    """The flying egg: a sky-blue egg with a diamond emblem, a glow and wings."""
    e = eggs.Egg(96, bottom=eggs.CELL / 2 + 48)  # centred, so the glow has room all round
    img = Image.new("RGBA", e.size, (0, 0, 0, 0))
    P.over(img, P.tinted(P.blur(P.grow(e.mask, 8 * SS), 10 * SS), P.hexc("bff0ff"), 0.9))
    span = e.rx * 1.25
    P.over(img, eggs.wing(e.size, e.cx - e.rx * 0.7, e.cy - e.ry * 0.1, span))
    P.over(img, eggs.wing(e.size, e.cx + e.rx * 0.7, e.cy - e.ry * 0.1, span, flip=True))
    base = P.hexc("9fe0ff")
    body = P.shaded_shape(e.mask, base, outline=P.darker(base, 0.42), outline_w=2.8 * SS, rim=0.0, highlight=0.0)
    gem = eggs.ingot_picture(48)
    gs = gem.size[0]
    P.over(body, gem, (int(e.cx - gs / 2), int(e.cy - gs / 2 + 4 * SS)))
    P.paint_shading(body, e.mask, base, rim=0.4, highlight=0.0)
    hb = (e.cx - e.rx * 0.62, e.top + e.ry * 0.22, e.cx - e.rx * 0.05, e.top + e.ry * 0.95)
    P.over(body, P.tinted(P.ImageChops.multiply(P.blur(P.ellipse_mask(e.size, hb), 6 * SS), e.mask), (255, 255, 255), 0.5))
    P.over(img, body)
    return reduce(img, d, d)


def hand(d):
    """A pointing hand for the first-run guide: the index finger points up,
    the other three fingers are curled into the palm and the thumb lies across."""
    S = d * SS
    m = P.mask((S, S))
    dr = ImageDraw.Draw(m)
    dr.rounded_rectangle((S * 0.28, S * 0.04, S * 0.46, S * 0.64), radius=S * 0.09, fill=255)
    dr.rounded_rectangle((S * 0.24, S * 0.44, S * 0.86, S * 0.96), radius=S * 0.18, fill=255)
    knuckles = [(0.46, 0.6, 0.36), (0.6, 0.74, 0.39), (0.73, 0.87, 0.43)]
    for x0, x1, y0 in knuckles:
        dr.rounded_rectangle((S * x0, S * y0, S * x1, S * 0.7), radius=S * 0.07, fill=255)
    dr.rounded_rectangle((S * 0.1, S * 0.5, S * 0.4, S * 0.72), radius=S * 0.11, fill=255)
    img = P.shaded_shape(m, P.hexc("ffe2cc"), outline=P.hexc("b87a5a"), outline_w=2.5 * SS, rim=0.3, highlight=0.4)
    dr2 = ImageDraw.Draw(img)
    crease = P.rgba(P.hexc("c89070"))
    w = int(S * 0.022)
    for x0, x1, y0 in knuckles[1:]:
        dr2.line([(S * x0, S * (y0 + 0.05)), (S * x0, S * 0.6)], fill=crease, width=w)
    dr2.line([(S * 0.46, S * 0.44), (S * 0.46, S * 0.6)], fill=crease, width=w)
    dr2.arc((S * 0.14, S * 0.52, S * 0.44, S * 0.72), 300, 420, fill=crease, width=w)
    # drawn edge to edge; shrink it a little so the outline stays inside the picture
    inner = int(d * 0.9)
    out = Image.new("RGBA", (d, d), (0, 0, 0, 0))
    out.alpha_composite(reduce(img, inner, inner), ((d - inner) // 2, (d - inner) // 2))
    return out


def g_clock(s):
    m, d = glyph_canvas(s)
    d.ellipse((s * 0.06, s * 0.06, s * 0.94, s * 0.94), fill=255)
    d.ellipse((s * 0.16, s * 0.16, s * 0.84, s * 0.84), fill=0)
    d.line([(s * 0.5, s * 0.5), (s * 0.5, s * 0.26)], fill=255, width=int(s * 0.09))
    d.line([(s * 0.5, s * 0.5), (s * 0.68, s * 0.6)], fill=255, width=int(s * 0.09))
    r = s * 0.06
    d.ellipse((s * 0.5 - r, s * 0.5 - r, s * 0.5 + r, s * 0.5 + r), fill=255)
    return m


def g_yen(s):
    """The currency sign drawn with strokes (no font needed)."""
    m, d = glyph_canvas(s)
    w = int(s * 0.12)
    d.line([(s * 0.22, s * 0.1), (s * 0.5, s * 0.46)], fill=255, width=w)
    d.line([(s * 0.78, s * 0.1), (s * 0.5, s * 0.46)], fill=255, width=w)
    d.line([(s * 0.5, s * 0.44), (s * 0.5, s * 0.92)], fill=255, width=w)
    d.line([(s * 0.26, s * 0.54), (s * 0.74, s * 0.54)], fill=255, width=int(s * 0.09))
    d.line([(s * 0.26, s * 0.72), (s * 0.74, s * 0.72)], fill=255, width=int(s * 0.09))
    return m


# The smash dialog's hammer in its strike pose: the head's centre, as fractions of the square
# picture (x right, y down), and the handle's direction from its grip end towards the head. The
# dialog's template (tools/scenes/make_reward_dialogs.py, SMASH_HAMMER_*) places the picture from
# the same numbers, so the head lands on the picked egg; keep the two in step.
SMASH_HAMMER_HEAD = (0.31, 0.68)
SMASH_HAMMER_ANGLE = 132  # degrees, image axes: the handle rises to the upper right


def hammer(d, head_at=None, angle=-40):
    """The smash-egg mallet: a light wooden handle and a pink head with gold bands. `head_at` is
    where the head's centre goes (fractions of the picture); without it the hammer lies as the
    icon of the loading bar and the guide shows it."""
    S = d * SS
    img = P.canvas(d, d)
    ang = math.radians(angle)
    ux, uy = math.cos(ang), math.sin(ang)  # along the handle, towards the head
    px, py = -uy, ux
    if head_at is None:
        bx, by = S * 0.16, S * 0.88
    else:
        bx, by = S * head_at[0] - ux * S * 0.58, S * head_at[1] - uy * S * 0.58
    hx, hy = bx + ux * S * 0.5, by + uy * S * 0.5
    handle = P.polygon_mask(img.size, [(bx + px * S * 0.05, by + py * S * 0.05), (hx + px * S * 0.045, hy + py * S * 0.045), (hx - px * S * 0.045, hy - py * S * 0.045), (bx - px * S * 0.05, by - py * S * 0.05)])
    handle = P.ImageChops.lighter(handle, P.ellipse_mask(img.size, (bx - S * 0.055, by - S * 0.055, bx + S * 0.055, by + S * 0.055)))
    P.over(img, P.shaded_shape(handle, P.hexc("f0c890"), outline=P.hexc("9a6a40"), outline_w=2.5 * SS, rim=0.35, highlight=0.3))
    cx, cy = hx + ux * S * 0.08, hy + uy * S * 0.08
    half_len, half_th = S * 0.27, S * 0.14

    def quad(l0, l1, t):
        return [(cx + px * l0 + ux * t, cy + py * l0 + uy * t), (cx + px * l1 + ux * t, cy + py * l1 + uy * t), (cx + px * l1 - ux * t, cy + py * l1 - uy * t), (cx + px * l0 - ux * t, cy + py * l0 - uy * t)]
    head = P.polygon_mask(img.size, quad(-half_len, half_len, half_th))
    P.over(img, P.shaded_shape(head, P.hexc("ff8fb1"), outline=P.hexc("b5446a"), outline_w=3 * SS, top=P.hexc("ffc0d4"), rim=0.4, highlight=0.5))
    for l0 in (-half_len * 0.72, half_len * 0.5):
        band = P.ImageChops.multiply(P.polygon_mask(img.size, quad(l0, l0 + S * 0.07, half_th * 1.02)), head)
        P.over(img, eggs.gold_fill_plain(band))
    return reduce(img, d, d)


def hit(d):
    """An impact burst: a spiky star of light."""
    S = d * SS
    img = P.canvas(d, d)
    pts = []
    n = 12
    for i in range(n * 2):
        a = math.pi * i / n
        r = S * (0.44 if i % 2 == 0 else 0.2) * (0.85 if i % 4 == 2 else 1.0)
        pts.append((S / 2 + r * math.cos(a), S / 2 + r * math.sin(a)))
    m = P.polygon_mask(img.size, pts)
    P.over(img, P.tinted(P.blur(P.grow(m, 3 * SS), 4 * SS), P.hexc("ffe066"), 0.8))
    P.over(img, P.shaded_shape(m, P.hexc("fff3a0"), outline=P.hexc("ffb833"), outline_w=2.5 * SS, top=(255, 255, 255), rim=0.3, highlight=0.0))
    core = P.polygon_mask(img.size, P.star_points(S / 2, S / 2, S * 0.2, S * 0.1, n=6))
    P.over(img, P.tinted(P.blur(core, 2 * SS), (255, 255, 255)))
    return reduce(img, d, d)


def chick_avatar(d):
    """The default head picture: a round yellow chick."""
    S = d * SS
    img = P.canvas(d, d)
    P.over(img, P.tinted(P.ellipse_mask(img.size, (0, 0, S - 1, S - 1)), (255, 255, 255)))
    bgm = P.ellipse_mask(img.size, (3 * SS, 3 * SS, S - 1 - 3 * SS, S - 1 - 3 * SS))
    P.over(img, P.clip(P.gradient(img.size, [(0.0, P.hexc("cdeeff")), (1.0, P.hexc("a8dcff"))]), bgm))
    head = P.ellipse_mask(img.size, (S * 0.18, S * 0.24, S * 0.82, S * 0.9))
    head = P.ImageChops.multiply(head, bgm)
    tuft = P.polygon_mask(img.size, [(S * 0.46, S * 0.26), (S * 0.5, S * 0.12), (S * 0.56, S * 0.26)])
    P.over(img, P.shaded_shape(P.ImageChops.lighter(head, tuft), P.hexc("ffe066"), outline=P.hexc("d9a21a"), outline_w=2.5 * SS, rim=0.3, highlight=0.45))
    dr = ImageDraw.Draw(img)
    for ex in (0.39, 0.61):
        dr.ellipse((S * (ex - 0.04), S * 0.48, S * (ex + 0.04), S * 0.57), fill=(70, 50, 60, 255))
        dr.ellipse((S * (ex - 0.015), S * 0.495, S * (ex + 0.01), S * 0.52), fill=(255, 255, 255, 255))
    for ex in (0.3, 0.7):
        ch = P.ellipse_mask(img.size, (S * (ex - 0.06), S * 0.6, S * (ex + 0.06), S * 0.66))
        P.over(img, P.tinted(P.blur(ch, 1.5 * SS), P.hexc("ff9fb0"), 0.8))
    beak = P.polygon_mask(img.size, [(S * 0.44, S * 0.6), (S * 0.56, S * 0.6), (S * 0.5, S * 0.69)])
    P.over(img, P.shaded_shape(beak, P.hexc("ffa040"), outline=P.hexc("c8641a"), outline_w=1.5 * SS, rim=0.2, highlight=0.3))
    return reduce(img, d, d)


def radio(d, on):
    S = d * SS
    img = P.canvas(d, d)
    line = P.hexc("86dd5c") if on else P.hexc("c8bfd4")
    P.over(img, P.tinted(P.ellipse_mask(img.size, (0, 0, S - 1, S - 1)), P.darker(line, 0.2)))
    inner = P.ellipse_mask(img.size, (3 * SS, 3 * SS, S - 1 - 3 * SS, S - 1 - 3 * SS))
    P.over(img, P.tinted(inner, (255, 255, 255)))
    P.over(img, P.tinted(P.inner_rim(inner, 3 * SS, 0, 2 * SS), (120, 100, 140), 0.35))
    if on:
        dot = P.ellipse_mask(img.size, (S * 0.26, S * 0.26, S * 0.74, S * 0.74))
        P.over(img, P.shaded_shape(dot, P.hexc("86dd5c"), top=P.hexc("c8f5a0"), rim=0.3, highlight=0.6))
    return reduce(img, d, d)


def input_field(w, h):
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    R = 16 * SS
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1), R), P.hexc("e3b98a")))
    body = P.rrect_mask(img.size, (2.5 * SS, 2.5 * SS, W - 1 - 2.5 * SS, H - 1 - 2.5 * SS), R - 2.5 * SS)
    P.over(img, P.tinted(body, (255, 255, 255)))
    P.over(img, P.tinted(P.inner_rim(body, 4 * SS, 0, 3 * SS), P.hexc("d8c0a0"), 0.6))
    return reduce(img, w, h), {"border": (20, 20, 20, 20)}


def speech_bubble(w, h):
    img, extra = panel(w, h, 22, (255, 255, 255), P.hexc("b89ad8"), outline=2.5, shadow=True)
    return img, extra


def speech_tail(d):
    S = d * SS
    img = P.canvas(d, d)
    pts = [(S * 0.12, 0), (S * 0.88, 0), (S * 0.4, S * 0.9)]
    m = P.polygon_mask(img.size, pts)
    P.over(img, P.tinted(P.grow(m, 3 * SS), P.hexc("b89ad8")))
    P.over(img, P.tinted(m, (255, 255, 255)))
    cover = P.rrect_mask(img.size, (0, 0, S - 1, 3.2 * SS), 0)
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img, (0, 0), P.ImageChops.invert(cover))
    P.over(out, P.tinted(P.ImageChops.multiply(cover, P.grow(m, 3 * SS)), (255, 255, 255)))
    return reduce(out, d, d)


def timer_ring(d):
    S = d * SS
    img = P.canvas(d, d)
    outer = P.ellipse_mask(img.size, (0, 0, S - 1, S - 1))
    P.over(img, P.tinted(outer, (60, 40, 90, 150)))
    ring = P.ImageChops.subtract(P.ellipse_mask(img.size, (3 * SS, 3 * SS, S - 1 - 3 * SS, S - 1 - 3 * SS)), P.ellipse_mask(img.size, (8 * SS, 8 * SS, S - 1 - 8 * SS, S - 1 - 8 * SS)))
    P.over(img, P.tinted(ring, (255, 255, 255), 0.9))
    return reduce(img, d, d)


def pay_chat(d):
    """A green payment channel mark: one speech bubble holding a currency sign."""
    S = d * SS
    img = P.canvas(d, d)
    bub = P.ellipse_mask(img.size, (S * 0.08, S * 0.12, S * 0.92, S * 0.8))
    bub = P.ImageChops.lighter(bub, P.polygon_mask(img.size, [(S * 0.24, S * 0.66), (S * 0.42, S * 0.74), (S * 0.16, S * 0.92)]))
    P.over(img, P.shaded_shape(bub, P.hexc("5fd068"), outline=P.hexc("2f9a3c"), outline_w=2.5 * SS, rim=0.3, highlight=0.4))
    y = glyph_on_canvas(g_yen, d * 0.38, d)
    y = P.shift(y, 0, -S * 0.04)
    P.over(img, P.tinted(y, (255, 255, 255)))
    return reduce(img, d, d)


def pay_wallet(d):
    """A blue payment channel mark: a wallet with a clasp."""
    S = d * SS
    img = P.canvas(d, d)
    back = P.rrect_mask(img.size, (S * 0.14, S * 0.14, S * 0.8, S * 0.5), S * 0.08)
    P.over(img, P.shaded_shape(back, P.hexc("a8dcff"), outline=P.hexc("2c6cb0"), outline_w=2.5 * SS, rim=0.2, highlight=0.0))
    body = P.rrect_mask(img.size, (S * 0.08, S * 0.28, S * 0.92, S * 0.88), S * 0.12)
    P.over(img, P.shaded_shape(body, P.hexc("4aa8ff"), outline=P.hexc("2c6cb0"), outline_w=2.5 * SS, rim=0.3, highlight=0.4))
    clasp = P.rrect_mask(img.size, (S * 0.6, S * 0.46, S * 0.92, S * 0.7), S * 0.08)
    P.over(img, P.shaded_shape(clasp, P.hexc("d8efff"), outline=P.hexc("2c6cb0"), outline_w=2.2 * SS, rim=0.2, highlight=0.3))
    r = S * 0.045
    dot = P.ellipse_mask(img.size, (S * 0.74 - r, S * 0.58 - r, S * 0.74 + r, S * 0.58 + r))
    P.over(img, P.tinted(dot, P.hexc("2c6cb0")))
    return reduce(img, d, d)


def g_arrow_right(s):
    m, d = glyph_canvas(s)
    d.polygon([(s * 0.94, s * 0.5), (s * 0.5, s * 0.1), (s * 0.5, s * 0.32), (s * 0.08, s * 0.32), (s * 0.08, s * 0.68), (s * 0.5, s * 0.68), (s * 0.5, s * 0.9)], fill=255)
    return m


def speedup_art(d):
    """The speed-up dialog's picture: a lightning bolt across a clock face."""
    S = d * SS
    img = P.canvas(d, d)
    P.over(img, rays(d, 12, "ffd27a").resize((S, S), Image.BICUBIC))
    face = P.ellipse_mask(img.size, (S * 0.14, S * 0.14, S * 0.86, S * 0.86))
    P.over(img, P.shaded_shape(face, P.hexc("fffaf0"), outline=P.hexc("ee7f2e"), outline_w=5 * SS, top=(255, 255, 255), bottom=P.hexc("ffe9cc"), rim=0.3, highlight=0.3))
    dr = ImageDraw.Draw(img)
    for i in range(12):
        a = 2 * math.pi * i / 12
        r0, r1 = S * (0.3 if i % 3 else 0.27), S * 0.32
        dr.line([(S / 2 + r0 * math.cos(a), S / 2 + r0 * math.sin(a)), (S / 2 + r1 * math.cos(a), S / 2 + r1 * math.sin(a))], fill=P.rgba(P.hexc("e0a070")), width=int(S * 0.014))
    bolt = glyph_on_canvas(g_bolt, d * 0.62, d)
    P.over(img, P.shaded_shape(bolt, P.hexc("ffc233"), outline=P.hexc("c8641a"), outline_w=4 * SS, top=P.hexc("fff0a0"), bottom=P.hexc("ff9a1f"), rim=0.35, highlight=0.5))
    return reduce(img, d, d)


def sprites():
    out = []

    def add(name, picture):
        if isinstance(picture, tuple):
            out.append((name, picture[0], picture[1]))
        else:
            out.append((name, picture, {}))

    # board
    add("slot_empty", slot(196))
    add("slot_highlight", slot(196, highlight=True))
    add("board_panel", board_panel(160, 160))
    add("lv_badge", badge(64, 30))
    # buttons
    for colour in BUTTON:
        add("btn_" + colour, button_plate(200, 88, colour))
        add("btn_round_" + colour, reduce(round_plate(112, colour), 112, 112))
    add("btn_shop", round_button(120, "yellow", g_basket))
    add("btn_recycle", round_button(120, "blue", g_trash))
    add("btn_speedup", round_button(120, "orange", g_bolt))
    add("btn_settings", round_button(96, "purple", g_gear))
    add("btn_task", round_button(96, "green", g_clipboard))
    add("btn_smash", round_button(96, "pink", g_hammer))
    add("btn_close", round_button(64, "pink", g_cross, box=0.42))
    add("btn_back", round_button(64, "blue", g_back, box=0.42))
    add("btn_plus", round_button(44, "green", g_plus, box=0.5))
    add("btn_sound_on", round_button(96, "blue", g_speaker, True))
    add("btn_sound_off", round_button(96, "grey", g_speaker, False))
    add("btn_music_on", round_button(96, "pink", g_note, True))
    add("btn_music_off", round_button(96, "grey", g_note, False))
    add("btn_vibrate_on", round_button(96, "green", g_phone, True))
    add("btn_vibrate_off", round_button(96, "grey", g_phone, False))
    # currencies and icons
    # the game calls its coins copper cash and its diamonds gold ingots: the
    # pictures follow the names the player reads; the cut gem and the star
    # coin stay available for decoration
    add("icon_coin", reduce(eggs.cash_coin_picture(64), 64, 64))
    add("icon_diamond", reduce(eggs.ingot_picture(64), 64, 64))
    add("icon_coupon", coupon_picture(64))
    add("icon_coin_big", reduce(eggs.cash_coin_picture(128), 128, 128))
    add("icon_diamond_big", reduce(eggs.ingot_picture(128), 128, 128))
    add("icon_gem", reduce(eggs.diamond_picture(64), 64, 64))
    add("icon_star_coin", reduce(eggs.coin_picture(64), 64, 64))
    add("icon_coupon_big", coupon_picture(128))
    add("icon_video", icon(g_video, 56, "ff8fb1"))
    add("icon_lock", icon(g_lock, 56, "b8b0c8"))
    add("icon_shop", icon(g_basket, 64, "ffc44d"))
    add("icon_recycle", icon(g_trash, 64, "70c6ff"))
    add("icon_speedup", icon(g_bolt, 64, "ffb84a"))
    add("icon_gear", icon(g_gear, 64, "bb95ff"))
    add("icon_task", icon(g_clipboard, 64, "86dd5c"))
    add("icon_hammer", icon(g_hammer, 64, "c89a6a"))
    add("icon_gift", icon(g_gift, 64, "ff8fb1"))
    add("icon_arrow_up", icon(g_arrow_up, 48, "86dd5c"))
    add("icon_check", icon(g_check, 48, "86dd5c"))
    add("icon_arrow_right", icon(g_arrow_right, 48, "86dd5c"))
    add("icon_hand", hand(72))
    # panels and bars
    add("panel", panel(96, 96, 28, CREAM, PANEL_LINE))
    add("panel_cell", cell_panel(96, 96))
    add("dialog_frame", dialog_frame(160, 160))
    add("dialog_title", title_ribbon(260, 76))
    add("panel_toast", toast(80, 52))
    add("bar_balance", balance_bar(120, 52))
    add("progress_track", progress_track(120, 28))
    add("progress_fill", progress_fill(120, 28))
    add("red_dot", red_dot(28))
    add("white", white(8))
    # flying egg and effects
    add("fly_egg", fly_egg(120))
    add("fly_wing", reduce(eggs.wing((96 * SS, 96 * SS), 70 * SS, 58 * SS, 58 * SS), 96, 96))
    add("fly_glow", glow(128, P.hexc("bff0ff")))
    add("fx_glow", glow(128, P.hexc("fff3b0")))
    add("fx_rays", rays(256))
    add("fx_sparkle", sparkle(64))
    add("fx_star", star(48))
    add("fx_ring", ring(128))
    add("fx_puff", puff(96))
    add("fx_hit", hit(128))
    # smash egg, guide, accounts and forms
    add("hammer", hammer(128))
    add("smash_hammer", hammer(180, SMASH_HAMMER_HEAD, SMASH_HAMMER_ANGLE))
    add("art_speedup", speedup_art(200))
    add("avatar_default", chick_avatar(96))
    add("radio_on", radio(40, True))
    add("radio_off", radio(40, False))
    add("input_field", input_field(80, 56))
    add("speech_bubble", speech_bubble(100, 96))
    add("speech_tail", speech_tail(32))
    add("timer_ring", timer_ring(56))
    add("icon_history", icon(g_clock, 56, "70c6ff"))
    add("icon_pay_chat", pay_chat(64))
    add("icon_pay_wallet", pay_wallet(64))
    return out
