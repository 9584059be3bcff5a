"""The cash-out pictures, packed into the "UI" atlas: payout channel marks, the head picture
shown before WeChat is bound, the new-user tag, the selectable rule card, the form's input
field, the history's tabs and rows.

Every name starts with "cash_". Plates that stretch carry a 9-slice border that covers their
rounded corners and any corner mark, so the templates may size them freely. Texts (the tag's
words, the card's amounts) are the templates' labels, never part of a picture.
"""

from PIL import ImageDraw

import paint as P
import ui
from paint import SS

GOLD_LINE = P.hexc("e2a23a")
CARD_LINE = P.hexc("e3c39a")
WECHAT_GREEN = P.hexc("4fc25a")
ALIPAY_BLUE = P.hexc("3f9bff")


def chat_mark(d):
    """WeChat's channel mark: two overlapping white chat bubbles on a green round tile."""
    S = d * SS
    img = P.canvas(d, d)
    tile = P.rrect_mask(img.size, (0, 0, S - 1, S - 1), S * 0.26)
    P.over(img, P.shaded_shape(tile, WECHAT_GREEN, top=P.hexc("7ee07f"), bottom=P.hexc("32a844"), rim=0.25, highlight=0.3))
    big = P.ellipse_mask(img.size, (S * 0.12, S * 0.2, S * 0.66, S * 0.64))
    big = P.ImageChops.lighter(big, P.polygon_mask(img.size, [(S * 0.2, S * 0.52), (S * 0.32, S * 0.6), (S * 0.16, S * 0.72)]))
    small = P.ellipse_mask(img.size, (S * 0.4, S * 0.4, S * 0.88, S * 0.8))
    small = P.ImageChops.lighter(small, P.polygon_mask(img.size, [(S * 0.74, S * 0.72), (S * 0.84, S * 0.68), (S * 0.86, S * 0.86)]))
    # the front bubble is cut free of the back one by a green gap
    P.over(img, P.tinted(big, (255, 255, 255)))
    P.over(img, P.tinted(P.grow(small, 2.5 * SS), WECHAT_GREEN))
    P.over(img, P.tinted(small, P.hexc("f2fff0")))
    dr = ImageDraw.Draw(img)
    for cx, cy, r, col in [(0.3, 0.38, 0.035, "2f8f3c"), (0.47, 0.38, 0.035, "2f8f3c"), (0.57, 0.58, 0.03, "2f8f3c"), (0.72, 0.58, 0.03, "2f8f3c")]:
        dr.ellipse((S * (cx - r), S * (cy - r), S * (cx + r), S * (cy + r)), fill=P.rgba(P.hexc(col)))
    return ui.reduce(img, d, d)


def wallet_mark(d):
    """Alipay's channel mark: a white currency sign on a blue round tile."""
    S = d * SS
    img = P.canvas(d, d)
    tile = P.rrect_mask(img.size, (0, 0, S - 1, S - 1), S * 0.26)
    P.over(img, P.shaded_shape(tile, ALIPAY_BLUE, top=P.hexc("7cc0ff"), bottom=P.hexc("2a78e0"), rim=0.25, highlight=0.3))
    ring = P.ImageChops.subtract(P.ellipse_mask(img.size, (S * 0.14, S * 0.14, S * 0.86, S * 0.86)), P.ellipse_mask(img.size, (S * 0.21, S * 0.21, S * 0.79, S * 0.79)))
    P.over(img, P.tinted(ring, (255, 255, 255), 0.9))
    y = ui.glyph_on_canvas(ui.g_yen, d * 0.42, d)
    P.over(img, P.tinted(y, (255, 255, 255)))
    return ui.reduce(img, d, d)


def new_user_tag(w, h):
    """The new-user tag: a red ribbon with a golden rim and a notched right end."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    notch = H * 0.32
    o = 2 * SS
    pts = [(o, o), (W - 1 - o, o), (W - 1 - o - notch, H / 2), (W - 1 - o, H - 1 - o), (o, H - 1 - o)]
    m = P.polygon_mask(img.size, pts)
    round_left = P.rrect_mask(img.size, (o, o, W * 0.5, H - 1 - o), H * 0.3)
    cut = P.polygon_mask(img.size, [(W * 0.25, 0), (W, 0), (W, H), (W * 0.25, H)])
    m = P.ImageChops.lighter(P.ImageChops.multiply(m, cut), round_left)
    P.over(img, P.tinted(P.grow(m, 2 * SS), P.hexc("ffd35a")))
    P.over(img, P.shaded_shape(m, P.hexc("f2443f"), top=P.hexc("ff7a5a"), bottom=P.hexc("d42a36"), rim=0.2, highlight=0.0))
    gl = P.rrect_mask(img.size, (H * 0.3, H * 0.14, W - notch - H * 0.4, H * 0.38), H * 0.1)
    P.over(img, P.tinted(P.blur(gl, 1 * SS), (255, 255, 255), 0.35))
    side = int(h * 0.45)
    return ui.reduce(img, w, h), {"border": (side, h // 2 - 1, int(h * 0.5) + 2, h // 2 - 1)}


def rule_card(w, h, on):
    """A rule to choose: a cream card; chosen, a warm yellow card with a gold rim and a tick
    in the lower right corner."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    R = 22 * SS
    off = 4 * SS
    line = GOLD_LINE if on else CARD_LINE
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, off, W - 1, H - 1), R), P.darker(line, 0.2), 0.45))
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1 - off), R), line))
    rim = (4 if on else 3) * SS
    body = P.rrect_mask(img.size, (rim, rim, W - 1 - rim, H - 1 - off - rim), R - rim)
    stops = [(0.0, P.hexc("fffbe0")), (1.0, P.hexc("ffe9a0"))] if on else [(0.0, P.hexc("ffffff")), (1.0, P.hexc("fff5e2"))]
    P.over(img, P.clip(P.gradient(img.size, stops), body))
    if on:
        # the tick sits on a gold corner flag, inside the slice border
        c = 30 * SS
        flag = P.polygon_mask(img.size, [(W - 1 - rim - c, H - 1 - off - rim), (W - 1 - rim, H - 1 - off - rim - c), (W - 1 - rim, H - 1 - off - rim)])
        flag = P.ImageChops.multiply(flag, body)
        P.over(img, P.tinted(flag, GOLD_LINE))
        tick = P.mask(img.size)
        ImageDraw.Draw(tick).line([(W - rim - c * 0.5, H - off - rim - c * 0.26), (W - rim - c * 0.33, H - off - rim - c * 0.12), (W - rim - c * 0.1, H - off - rim - c * 0.42)], fill=255, width=int(3 * SS), joint="curve")
        P.over(img, P.tinted(tick, (255, 255, 255)))
    b = 34
    return ui.reduce(img, w, h), {"border": (b, b + 4, b, 26)}


def input_plate(w, h):
    """The form's input field: a white well with a soft tan rim and an inner shadow at the top."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    R = 14 * SS
    P.over(img, P.tinted(P.rrect_mask(img.size, (0, 0, W - 1, H - 1), R), CARD_LINE))
    body = P.rrect_mask(img.size, (2 * SS, 2 * SS, W - 1 - 2 * SS, H - 1 - 2 * SS), R - 2 * SS)
    P.over(img, P.tinted(body, P.hexc("fffdf8")))
    P.over(img, P.tinted(P.inner_rim(body, 4 * SS, 0, 3 * SS), P.hexc("d9c4a6"), 0.55))
    return ui.reduce(img, w, h), {"border": (18, 18, 18, 18)}


def tab(w, h, on):
    """A tab: rounded at the top, flat at the bottom where it meets the list; the shown tab is
    warm orange, the other a pale cream."""
    W, H = w * SS, h * SS
    img = P.canvas(w, h)
    R = 20 * SS
    fill, line = (P.hexc("ffae4a"), P.hexc("d97a1c")) if on else (P.hexc("f6ead2"), P.hexc("dcc6a2"))
    outer = P.ImageChops.lighter(P.rrect_mask(img.size, (0, 0, W - 1, H - 1), R), P.rrect_mask(img.size, (0, H * 0.5, W - 1, H - 1), 0))
    P.over(img, P.tinted(outer, line))
    o = 3 * SS
    inner = P.ImageChops.lighter(P.rrect_mask(img.size, (o, o, W - 1 - o, H - 1), R - o), P.rrect_mask(img.size, (o, H * 0.5, W - 1 - o, H - 1), 0))
    top = P.lighter(fill, 0.35)
    P.over(img, P.clip(P.gradient(img.size, [(0.0, top), (1.0, fill)]), inner))
    return ui.reduce(img, w, h), {"border": (24, 4, 24, 24)}


def history_row(w, h):
    """A history entry: a white row card with a tan rim and a soft drop."""
    return ui.panel(w, h, 18, P.hexc("ffffff"), CARD_LINE, outline=2.5, shadow=True)


def sprites():
    return [
        ("cash_icon_wechat", chat_mark(72), {}),
        ("cash_icon_alipay", wallet_mark(72), {}),
        ("cash_head_default", ui.chick_avatar(128), {}),
        ("cash_tag_newuser",) + new_user_tag(120, 40),
        ("cash_rule_on",) + rule_card(120, 100, True),
        ("cash_rule_off",) + rule_card(120, 100, False),
        ("cash_input",) + input_plate(64, 56),
        ("cash_tab_on",) + tab(120, 64, True),
        ("cash_tab_off",) + tab(120, 64, False),
        ("cash_history_item",) + history_row(96, 96),
    ]
