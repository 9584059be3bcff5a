"""Small painting toolkit on top of Pillow.

Everything is drawn supersampled (SS times the final size) and reduced with a
Lanczos filter at the end, which gives smooth, anti-aliased edges without any
per-pixel Python loops. Colours are (r, g, b) or (r, g, b, a) tuples of ints.
"""

import colorsys
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SS = 4  # supersampling factor used by every drawing in the generators


# ---------------------------------------------------------------- colours


def rgba(c, a=None):
    if len(c) == 4:
        return c if a is None else (c[0], c[1], c[2], a)
    return (c[0], c[1], c[2], 255 if a is None else a)


def hexc(s):
    s = s.lstrip("#")
    return tuple(int(s[i : i + 2], 16) for i in range(0, len(s), 2))


def mix(c1, c2, t):
    n = min(len(c1), len(c2))
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(n))


def hsv(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, max(0.0, min(1.0, s)), max(0.0, min(1.0, v)))
    return (int(round(r * 255)), int(round(g * 255)), int(round(b * 255)))


def to_hsv(c):
    return colorsys.rgb_to_hsv(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0)


def shade(c, dv=0.0, ds=0.0, dh=0.0):
    """Shifts value, saturation and hue of a colour."""
    h, s, v = to_hsv(c)
    return hsv(h + dh, s + ds, v + dv)


def darker(c, k=0.3):
    """A deeper tone of the same hue for outlines and shadows (never grey)."""
    h, s, v = to_hsv(c)
    return hsv(h, min(1.0, s + 0.25 + k * 0.3), v * (1.0 - k))


def lighter(c, k=0.3):
    return mix(c, (255, 255, 255), k)


# ---------------------------------------------------------------- images


def canvas(w, h, ss=SS):
    return Image.new("RGBA", (int(round(w * ss)), int(round(h * ss))), (0, 0, 0, 0))


def mask(size):
    return Image.new("L", size, 0)


def reduce(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def solid(size, c):
    return Image.new("RGBA", size, rgba(c))


def gradient(size, stops, vertical=True):
    """Multi-stop linear gradient. stops = [(t, colour), ...] with t in 0..1."""
    n = 256
    strip = Image.new("RGBA", (1, n) if vertical else (n, 1))
    px = strip.load()
    stops = sorted(stops, key=lambda s: s[0])
    for i in range(n):
        t = i / (n - 1)
        j = 0
        while j < len(stops) - 2 and t > stops[j + 1][0]:
            j += 1
        t0, c0 = stops[j]
        t1, c1 = stops[min(j + 1, len(stops) - 1)]
        u = 0.0 if t1 == t0 else max(0.0, min(1.0, (t - t0) / (t1 - t0)))
        c = mix(rgba(c0), rgba(c1), u)
        if vertical:
            px[0, i] = c
        else:
            px[i, 0] = c
    return strip.resize(size, Image.BILINEAR)


def radial(size, centre, radius, inner, outer):
    """Radial gradient from inner (at centre) to outer (at radius and beyond)."""
    w, h = size
    # Pillow's gradient is 0 in the middle and reaches 255 only at the corners
    # (radius 128 * sqrt 2); rescale it so that 255 means "radius 128 or more"
    g = Image.radial_gradient("L").point(lambda v: min(255, int(round(v * 181.02 / 128.0))))
    scale = radius / 128.0
    gw, gh = max(1, int(256 * scale)), max(1, int(256 * scale))
    g = g.resize((gw, gh), Image.BILINEAR)
    m = Image.new("L", size, 255)
    m.paste(g, (int(centre[0] - gw / 2), int(centre[1] - gh / 2)))
    a = solid(size, inner)
    b = solid(size, outer)
    return Image.composite(b, a, m)


def clip(layer, m):
    """Multiplies a layer's alpha by a mask."""
    out = layer.copy()
    out.putalpha(ImageChops.multiply(layer.getchannel("A"), m))
    return out


def with_alpha(layer, factor):
    out = layer.copy()
    out.putalpha(out.getchannel("A").point(lambda v: int(v * factor)))
    return out


def tinted(m, c, factor=1.0):
    """A flat colour layer whose alpha is the mask (times the colour's alpha)."""
    c = rgba(c)
    layer = solid(m.size, c[:3])
    a = m if c[3] == 255 and factor == 1.0 else m.point(lambda v: int(v * c[3] / 255.0 * factor))
    layer.putalpha(a)
    return layer


def over(dst, src, pos=(0, 0)):
    """Alpha-composites src over dst in place (src may be smaller)."""
    if src.size == dst.size and pos == (0, 0):
        dst.alpha_composite(src)
    else:
        dst.alpha_composite(src, dest=(int(pos[0]), int(pos[1])))
    return dst


def blur(img, r):
    return img.filter(ImageFilter.GaussianBlur(r))


def shift(m, dx, dy):
    """Moves a mask or image by (dx, dy), filling with transparent black."""
    out = Image.new(m.mode, m.size, 0)
    out.paste(m, (int(dx), int(dy)))
    return out


def grow(m, r):
    """Dilates a mask by about r pixels (blur then threshold keeps it smooth)."""
    if r <= 0:
        return m
    b = blur(m, r * 0.6)
    return b.point(lambda v: 255 if v > 8 else int(v * 255 / 8))


def shrink(m, r):
    if r <= 0:
        return m
    b = blur(m, r * 0.6)
    return b.point(lambda v: 0 if v < 247 else int((v - 247) * 255 / 8))


def inner_rim(m, r, dx=0, dy=0):
    """Intensity that is strong near the inside edge of a mask, optionally
    pushed towards one side (dx, dy) for directional shading."""
    b = blur(shift(m, -dx, -dy), r)
    return ImageChops.multiply(ImageChops.subtract(m, b), m)


def outline_mask(m, width):
    return ImageChops.subtract(grow(m, width), m)


def ellipse_mask(size, box):
    m = mask(size)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def polygon_mask(size, pts):
    m = mask(size)
    ImageDraw.Draw(m).polygon([(float(x), float(y)) for x, y in pts], fill=255)
    return m


def rrect_mask(size, box, radius):
    m = mask(size)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sparkle_points(cx, cy, r_out, r_in, rot=0.0, sharp=6):
    """Four-pointed twinkle with concave sides."""
    pts = []
    steps = 64
    for i in range(steps):
        a = rot + 2 * math.pi * i / steps
        # astroid-like curve: sharp points at 0, 90, 180, 270 degrees
        k = abs(math.cos(2 * (a - rot))) ** sharp
        r = r_in + (r_out - r_in) * k
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------------- shaded shapes


def shaded_shape(
    m,
    fill,
    outline=None,
    outline_w=0.0,
    top=None,
    bottom=None,
    rim=0.35,
    highlight=0.55,
    highlight_box=None,
    shadow=None,
):
    """Paints a soft, gently shaded blob inside mask m.

    fill: base colour; top/bottom: optional gradient ends (defaults derived
    from fill); rim: strength of the darker inner edge at the lower right;
    highlight: strength of a blurred white gloss in highlight_box (x0, y0, x1,
    y1) or at the upper left of the shape's bounds; outline drawn outside the
    mask with the given width; shadow: (dx, dy, blur, alpha) drop shadow.
    """
    size = m.size
    bbox = m.getbbox() or (0, 0, size[0], size[1])
    x0, y0, x1, y1 = bbox
    w, h = x1 - x0, y1 - y0
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    if shadow:
        dx, dy, br, a = shadow
        sh = blur(shift(m, dx, dy), br)
        over(out, tinted(sh, (40, 30, 60), a))
    if outline and outline_w > 0:
        om = grow(m, outline_w)
        over(out, tinted(om, outline))
    t = top or lighter(fill, 0.35)
    b = bottom or shade(fill, -0.12, 0.08)
    body = Image.new("RGBA", size, (0, 0, 0, 0))
    g = gradient((max(1, w), max(1, h)), [(0.0, t), (0.55, fill), (1.0, b)])
    body.paste(g, (x0, y0))
    body = clip(body, m)
    over(out, body)
    paint_shading(out, m, fill, rim, highlight, highlight_box)
    return out


def paint_shading(img, m, fill, rim=0.35, highlight=0.55, highlight_box=None):
    """Adds the rim darkening and the gloss highlight to an image already
    painted inside mask m (used after patterns so they are shaded too)."""
    bbox = m.getbbox()
    if not bbox:
        return img
    x0, y0, x1, y1 = bbox
    w, h = x1 - x0, y1 - y0
    r = max(2.0, min(w, h) * 0.09)
    if rim > 0:
        rm = inner_rim(m, r, dx=r * 0.9, dy=r * 1.1)
        over(img, tinted(rm, darker(fill, 0.35), rim))
        soft = inner_rim(m, r * 0.35)
        over(img, tinted(soft, darker(fill, 0.2), rim * 0.5))
    if highlight > 0:
        if highlight_box is None:
            highlight_box = (x0 + w * 0.16, y0 + h * 0.1, x0 + w * 0.5, y0 + h * 0.42)
        hm = ellipse_mask(m.size, highlight_box)
        hm = blur(hm, min(w, h) * 0.05)
        hm = ImageChops.multiply(hm, shrink(m, r * 0.3))
        over(img, tinted(hm, (255, 255, 255), highlight))
    return img
