#!/usr/bin/env python3
"""Draws the skin toolkit's 84 built-in images and packs them for the program.

    make_skin_art.py OUT.bin [PREVIEW_DIR [PLAIN.bin]]

Every image is drawn here from simple shapes given as signed distance functions, so edges are
anti-aliased (a pixel's coverage is 0.5 minus its centre's distance to the edge, clamped).
Pixels are straight-alpha 0xAARRGGBB.

OUT.bin is the image list the program embeds as resource RCDATA "TMLSKINRESDM":
    "VLTSKIN2", uint32 count, then per item:
        uint16 length + ResID, uint16 length + draw mode name, uint16 length + resampler class name,
        uint32 width, uint32 height, uint32 length + the zlib stream of the width*height uint32
        pixels,
all little-endian. Each image is packed on its own, so the program unpacks only those it shows.
With PREVIEW_DIR, the images the installer uses are also written there as PNG files, enlarged
and laid on a checkerboard, for looking at. PLAIN.bin gets the same list with the pixels as they
are ("VLTSKIN1": in place of width, height and stream, uint32 length + pixel block of int32
width, int32 height and the pixels), which the tests hold the unpacked images against.
"""
import math
import os
import struct
import sys
import zlib

# ----------------------------------------------------------------------------------------------
# Shapes: signed distance functions of a point (negative inside).


def rbox(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    r = min(r, hx, hy)

    def d(x, y):
        qx, qy = abs(x - cx) - (hx - r), abs(y - cy) - (hy - r)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def seg(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def d(x, y):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return d


def polyline(points, r):
    parts = [seg(*points[i], *points[i + 1], r) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def convex(points):
    """Convex polygon, points clockwise on screen (y down)."""
    edges = []
    for i in range(len(points)):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % len(points)]
        ln = math.hypot(bx - ax, by - ay)
        edges.append((ax, ay, (by - ay) / ln, -(bx - ax) / ln))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def ring(shape, width):
    return lambda x, y: abs(shape(x, y)) - width / 2


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


# ----------------------------------------------------------------------------------------------
# Canvas with straight alpha: channels 0..255 as floats, alpha 0..1.

def rgb(hexstr, a=1.0):
    v = int(hexstr.lstrip("#"), 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, a)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (w * h)

    def paint(self, shape, color, x0=0, y0=0, x1=None, y1=None):
        """Composites color over the shape; color may be a function of (x, y)."""
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                cov = 0.5 - shape(x + 0.5, y + 0.5)
                if cov <= 0:
                    continue
                c = color(x + 0.5, y + 0.5) if callable(color) else color
                self.over(x, y, c, min(1.0, cov))

    def over(self, x, y, c, cov=1.0):
        sa = c[3] * cov
        if sa <= 0:
            return
        i = y * self.w + x
        dr, dg, db, da = self.px[i]
        ra = sa + da * (1 - sa)
        if ra <= 0:
            return
        wd = da * (1 - sa)
        self.px[i] = ((c[0] * sa + dr * wd) / ra, (c[1] * sa + dg * wd) / ra, (c[2] * sa + db * wd) / ra, ra)

    def fill_all(self, color):
        self.paint(lambda x, y: -1.0, color)

    def pixels(self):
        out = []
        for r, g, b, a in self.px:
            out.append((int(round(a * 255)) << 24) | (int(round(r)) << 16) | (int(round(g)) << 8) | int(round(b)))
        return out


def vgrad(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-6, y1 - y0))))


# ----------------------------------------------------------------------------------------------
# Shared colours.

WHITE = rgb("FFFFFF")
DARK_OUTLINE = rgb("1E1E1E", 0.55)
GREY_FRAME = rgb("8E8F8F")
LIGHT_BLUE = rgb("4EA6EA")
BLUE = rgb("1C73C9")
DARK_GREY = rgb("3C3C3C")
RED = rgb("E8452C")
DARK_RED = rgb("B4281A")
HOT_BLUE = rgb("5AAEEA")
PRESSED_BLUE = rgb("2A6DB5")
GREEN = rgb("88CB82")
DARK_GREEN = rgb("2F7D3A")


def strip(cells, cw, ch, draw):
    c = Canvas(cells * cw, ch)
    for i in range(cells):
        draw(c, i, i * cw)
    return c


# ----- the images the installer window uses ---------------------------------------------------

def check_box_cells(size=17, box=13):
    """0 unchecked grey, 1 unchecked light blue, 2 checked dark-grey tick, 3 checked blue."""
    def draw(c, i, ox):
        o = (size - box) / 2
        frame = LIGHT_BLUE if i in (1, 3) else GREY_FRAME
        c.paint(rbox(ox + o, o, ox + o + box, o + box, 1.5), WHITE, ox, 0, ox + size)
        c.paint(ring(rbox(ox + o + 0.5, o + 0.5, ox + o + box - 0.5, o + box - 0.5, 1.5), 1.0), frame, ox, 0, ox + size)
        if i >= 2:
            k = box / 13.0
            tick = polyline([(ox + o + 3.0 * k, o + 6.8 * k), (ox + o + 5.6 * k, o + 9.4 * k),
                             (ox + o + 10.2 * k, o + 3.8 * k)], 0.85 * k)
            c.paint(tick, BLUE if i == 3 else DARK_GREY, ox, 0, ox + size)
    return strip(4, size, size, draw)


def caption_button(cw, ch, glyph, grounds):
    """Three cells: the white glyph with a dark outline over a transparent, hot and pressed ground."""
    def draw(c, i, ox):
        if grounds[i] is not None:
            c.paint(rbox(ox, -4, ox + cw, ch, 3), grounds[i], ox, 0, ox + cw)
        # Centre on a pixel corner for even cells, so that one-pixel strokes fall on whole pixels.
        shape = glyph(ox + cw / 2 + (0.5 if cw % 2 == 0 else 0), ch / 2 + 0.5)
        c.paint(lambda x, y: shape(x, y) - 1.0, DARK_OUTLINE, ox, 0, ox + cw)
        c.paint(shape, WHITE, ox, 0, ox + cw)
    return strip(3, cw, ch, draw)


def glyph_close(cx, cy):
    h = 4.0
    return union(seg(cx - h, cy - h, cx + h, cy + h, 0.9), seg(cx - h, cy + h, cx + h, cy - h, 0.9))


def glyph_mini(cx, cy):
    return rbox(cx - 4.5, cy + 2, cx + 4.5, cy + 4, 0.3)


def glyph_max(cx, cy):
    outer = rbox(cx - 4.5, cy - 4, cx + 4.5, cy + 4, 0.3)
    inner = rbox(cx - 3.5, cy - 2, cx + 3.5, cy + 3, 0)
    return minus(outer, inner)


def glyph_restore(cx, cy):
    back = minus(rbox(cx - 2.5, cy - 5, cx + 4.5, cy + 1, 0.3), rbox(cx - 1.5, cy - 3, cx + 3.5, cy + 0, 0))
    front_outer = rbox(cx - 4.5, cy - 2, cx + 2.5, cy + 4, 0.3)
    front = minus(front_outer, rbox(cx - 3.5, cy, cx + 1.5, cy + 3, 0))
    return union(minus(back, front_outer), front)


def flat_button(size=22):
    def draw(c, i, ox):
        box = rbox(ox + 0.5, 0.5, ox + size - 0.5, size - 0.5, 3)
        if i == 1:
            c.paint(box, rgb("FFFFFF", 0.45), ox, 0, ox + size)
            c.paint(ring(box, 1.0), rgb("FFFFFF", 0.85), ox, 0, ox + size)
        elif i == 2:
            c.paint(box, rgb("000000", 0.16), ox, 0, ox + size)
            c.paint(ring(box, 1.0), rgb("000000", 0.35), ox, 0, ox + size)
    return strip(3, size, size, draw)


def bar(w, h, top, bottom, border):
    c = Canvas(w, h)
    shape = rbox(0.5, 0.5, w - 0.5, h - 0.5, (h - 1) / 2)
    c.paint(shape, vgrad(top, bottom, 0, h))
    c.paint(ring(shape, 1.0), border)
    return c


def bar_fill(w, h):
    c = bar(w, h, rgb("6BD36F"), rgb("2E9A3E"), rgb("237A31"))
    # A soft highlight along the top half.
    c.paint(rbox(3, 2, w - 3, h / 2, 2), rgb("FFFFFF", 0.28))
    return c


def window_icon(size=16):
    c = Canvas(size, size)
    c.fill_all(GREEN)
    s = size / 16.0
    shield = union(rbox(2.5 * s, 1.5 * s, 13.5 * s, 8.5 * s, 1.0 * s),
                   convex([(2.5 * s, 8 * s), (13.5 * s, 8 * s), (8 * s, 15 * s)]))
    c.paint(shield, vgrad(rgb("3E9A48"), DARK_GREEN, 1, 15))
    c.paint(polyline([(5 * s, 7.5 * s), (7.3 * s, 10 * s), (11.2 * s, 4.8 * s)], 1.0 * s), WHITE)
    return c


# ----- the other built-in images ---------------------------------------------------------------

def push_button(cells=4, cw=60, ch=24):
    tops = [rgb("FDFDFD"), rgb("EAF4FD"), rgb("CFE4F7"), rgb("F0F0F0")]
    bottoms = [rgb("E4E4E4"), rgb("C9E2F8"), rgb("A9CDEE"), rgb("F0F0F0")]
    borders = [rgb("A0A0A0"), LIGHT_BLUE, PRESSED_BLUE, rgb("C8C8C8")]

    def draw(c, i, ox):
        shape = rbox(ox + 0.5, 0.5, ox + cw - 0.5, ch - 0.5, 3)
        c.paint(shape, vgrad(tops[i], bottoms[i], 0, ch), ox, 0, ox + cw)
        c.paint(ring(shape, 1.0), borders[i], ox, 0, ox + cw)
    return strip(cells, cw, ch, draw)


def radio_cells(size=17):
    def draw(c, i, ox):
        cx, cy = ox + size / 2, size / 2
        c.paint(circle(cx, cy, 6.5), WHITE, ox, 0, ox + size)
        c.paint(ring(circle(cx, cy, 6.0), 1.0), LIGHT_BLUE if i in (1, 3) else GREY_FRAME, ox, 0, ox + size)
        if i >= 2:
            c.paint(circle(cx, cy, 3.0), BLUE if i == 3 else DARK_GREY, ox, 0, ox + size)
    return strip(4, size, size, draw)


def arrow_cells(cells, cw, ch, direction, colors, grounds=None):
    def draw(c, i, ox):
        if grounds and grounds[i] is not None:
            c.paint(rbox(ox + 0.5, 0.5, ox + cw - 0.5, ch - 0.5, 2), grounds[i], ox, 0, ox + cw)
        c.paint(triangle(ox + cw / 2, ch / 2, min(cw, ch) * 0.22, direction), colors[i], ox, 0, ox + cw)
    return strip(cells, cw, ch, draw)


def triangle(cx, cy, r, direction):
    pts = {"down": [(cx - r, cy - r / 2), (cx + r, cy - r / 2), (cx, cy + r / 2)],
           "up": [(cx, cy - r / 2), (cx + r, cy + r / 2), (cx - r, cy + r / 2)],
           "left": [(cx + r / 2, cy - r), (cx + r / 2, cy + r), (cx - r / 2, cy)],
           "right": [(cx - r / 2, cy - r), (cx + r / 2, cy), (cx - r / 2, cy + r)]}[direction]
    return convex(pts)


def message_icon(kind, size=32):
    c = Canvas(size, size)
    m = size / 2
    if kind == "Warn":
        tri = convex([(m, 2.5), (size - 2, size - 3.5), (2, size - 3.5)])
        c.paint(lambda x, y: tri(x, y) - 1.5, vgrad(rgb("FFD84A"), rgb("F0A818"), 0, size))
        c.paint(seg(m, 11, m, 19, 1.6), DARK_GREY)
        c.paint(circle(m, 23.5, 1.7), DARK_GREY)
        return c
    colors = {"Error": (rgb("F2554A"), rgb("C4261C")), "Info": (rgb("5AA8F0"), rgb("1C63B8")),
              "OK": (rgb("6BD36F"), rgb("2E9A3E")), "Question": (rgb("5AA8F0"), rgb("1C63B8"))}[kind]
    c.paint(circle(m, m, m - 1.5), vgrad(colors[0], colors[1], 0, size))
    if kind == "Error":
        c.paint(union(seg(m - 6, m - 6, m + 6, m + 6, 1.8), seg(m - 6, m + 6, m + 6, m - 6, 1.8)), WHITE)
    elif kind == "Info":
        c.paint(circle(m, m - 7, 2.0), WHITE)
        c.paint(seg(m, m - 2, m, m + 8, 1.9), WHITE)
    elif kind == "OK":
        c.paint(polyline([(m - 7, m), (m - 2, m + 5), (m + 7, m - 5)], 2.0), WHITE)
    else:
        hook = minus(ring(circle(m, m - 4, 5), 3.4), rbox(m - 8, m - 3, m, m + 2))
        c.paint(union(hook, seg(m, m + 1, m, m + 3.5, 1.7)), WHITE)
        c.paint(circle(m, m + 8.5, 1.9), WHITE)
    return c


def frame_image(size, border, fill=None, radius=3):
    c = Canvas(size, size)
    shape = rbox(0.5, 0.5, size - 0.5, size - 0.5, radius)
    if fill is not None:
        c.paint(shape, fill)
    c.paint(ring(shape, 1.0), border)
    return c


def small_close_cells(cells, size, grounds, cross):
    def draw(c, i, ox):
        cx, cy = ox + size / 2, size / 2
        if grounds[i] is not None:
            c.paint(circle(cx, cy, size / 2 - 0.5), grounds[i], ox, 0, ox + size)
        h = size * 0.2
        c.paint(union(seg(cx - h, cy - h, cx + h, cy + h, 0.75), seg(cx - h, cy + h, cx + h, cy - h, 0.75)),
                cross[i], ox, 0, ox + size)
    return strip(cells, size, size, draw)


def single(w, h, draw):
    c = Canvas(w, h)
    draw(c)
    return c


def checker(size=48, cell=8):
    c = Canvas(size, size)
    c.paint(lambda x, y: -1.0, lambda x, y: rgb("FFFFFF") if (int(x // cell) + int(y // cell)) % 2 == 0 else rgb("D8D8D8"))
    return c


def expand_box(minus_only):
    def draw(c):
        c.paint(rbox(0.5, 0.5, 8.5, 8.5, 1), WHITE)
        c.paint(ring(rbox(0.5, 0.5, 8.5, 8.5, 1), 1.0), GREY_FRAME)
        c.paint(rbox(2, 4, 7, 5), DARK_GREY)
        if not minus_only:
            c.paint(rbox(4, 2, 5, 7), DARK_GREY)
    return single(9, 9, draw)


def tab(fill_top, fill_bottom, border, w=12, h=28, opaque_ground=None):
    def draw(c):
        if opaque_ground is not None:
            c.fill_all(opaque_ground)
        shape = rbox(0.5, 0.5, w - 0.5, h + 3, 3)
        c.paint(shape, vgrad(fill_top, fill_bottom, 0, h))
        c.paint(ring(shape, 1.0), border)
    return single(w, h, draw)


def scroll_thumb(w, h, top, bottom, border, horizontal):
    def draw(c):
        shape = rbox(1.5, 1.5, w - 1.5, h - 1.5, 3)
        if horizontal:
            c.paint(shape, lambda x, y: mix(top, bottom, x / w))
        else:
            c.paint(shape, lambda x, y: mix(top, bottom, y / h))
        c.paint(ring(shape, 1.0), border)
    return single(w, h, draw)


def scroll_arrow(direction, state):
    ground = {"normal": None, "highlight": rgb("DCEBFA"), "down": rgb("B5D3F2")}[state]
    color = {"normal": rgb("707070"), "highlight": BLUE, "down": PRESSED_BLUE}[state]

    def draw(c):
        if ground is not None:
            c.paint(rbox(0.5, 0.5, 11.5, 11.5, 2), ground)
        c.paint(triangle(6, 6, 3.2, direction), color)
    return single(12, 12, draw)


def switch(on):
    def draw(c):
        track = rbox(0.5, 0.5, 39.5, 19.5, 9.5)
        c.paint(track, rgb("4CBB5A") if on else rgb("C8C8C8"))
        c.paint(circle(29.5 if on else 10.5, 10, 8), WHITE)
        c.paint(ring(circle(29.5 if on else 10.5, 10, 8), 1.0), rgb("000000", 0.2))
    return single(40, 20, draw)


def browser_arrow(direction):
    def draw(c):
        c.paint(circle(10, 10, 9.5), vgrad(rgb("FAFAFA"), rgb("DDDDDD"), 0, 20))
        c.paint(ring(circle(10, 10, 9.0), 1.0), rgb("9A9A9A"))
        c.paint(triangle(10, 10, 4.5, direction), DARK_GREY)
    return single(20, 20, draw)


def magnifier(c):
    c.paint(ring(circle(6.5, 6.5, 4.5), 1.6), DARK_GREY)
    c.paint(seg(10, 10, 14, 14, 1.2), DARK_GREY)


def calendar(hot):
    def draw(c):
        c.paint(rbox(1.5, 2.5, 16.5, 16.5, 1.5), WHITE)
        c.paint(ring(rbox(1.5, 2.5, 16.5, 16.5, 1.5), 1.0), BLUE if hot else rgb("707070"))
        c.paint(rbox(1.5, 2.5, 16.5, 6, 1.5), BLUE if hot else rgb("707070"))
        for gy in (8.5, 11.5, 14):
            for gx in (4, 7.5, 11, 14):
                c.paint(rbox(gx - 0.9, gy - 0.9, gx + 0.9, gy + 0.9), rgb("909090"))
    return single(18, 18, draw)


def spin(direction, state):
    ground = {"normal": (rgb("FAFAFA"), rgb("E2E2E2")), "highlight": (rgb("EAF4FD"), rgb("C9E2F8")),
              "pushed": (rgb("C9E2F8"), rgb("A9CDEE"))}[state]

    def draw(c):
        box = rbox(0.5, 0.5, 14.5, 9.5, 1.5)
        c.paint(box, vgrad(ground[0], ground[1], 0, 10))
        c.paint(ring(box, 1.0), rgb("A0A0A0"))
        c.paint(triangle(7.5, 5, 2.6, direction), DARK_GREY)
    return single(15, 10, draw)


def checkbox18(checked, hot):
    def draw(c):
        box = rbox(1.5, 1.5, 16.5, 16.5, 2)
        c.paint(box, WHITE)
        c.paint(ring(box, 1.0), LIGHT_BLUE if hot else GREY_FRAME)
        if checked:
            c.paint(polyline([(5, 9), (7.8, 12), (13, 6)], 1.1), BLUE if hot else DARK_GREY)
    return single(18, 18, draw)


def keyboard(c):
    c.paint(rbox(0.5, 1.5, 19.5, 12.5, 2), rgb("F4F4F4"))
    c.paint(ring(rbox(0.5, 1.5, 19.5, 12.5, 2), 1.0), rgb("707070"))
    for row, y in enumerate((4.5, 7.5)):
        for k in range(6):
            x = 3 + k * 2.8 + row * 1.2
            c.paint(rbox(x - 0.9, y - 0.9, x + 0.9, y + 0.9), DARK_GREY)
    c.paint(rbox(5.5, 9.6, 14.5, 10.8), DARK_GREY)


def grip(c):
    for y in (1.5, 4, 6.5):
        for x in (2.5, 5.5):
            c.paint(circle(x, y, 0.9), rgb("808080"))


def color_tabs(c):
    c.paint(rbox(0.5, 0.5, 11.5, 11.5, 3), rgb("FFFFFF", 0.6))
    c.paint(ring(rbox(0.5, 0.5, 11.5, 11.5, 3), 1.0), rgb("000000", 0.25))


# ----------------------------------------------------------------------------------------------
# The list, in its fixed order: (ResID, image, draw mode). The resampler is nearest for all.

def build_items():
    T = None
    close_grounds = [T, RED, DARK_RED]
    blue_grounds = [T, HOT_BLUE, PRESSED_BLUE]
    blend = "dmBlend"
    items = [
        ("MlSkinCheckBox", check_box_cells()),
        ("MlSkinButton", push_button()),
        ("MlSkinRadiobtn", radio_cells()),
        ("MlSkinDropdownMenu", arrow_cells(4, 17, 22, "down", [DARK_GREY, BLUE, PRESSED_BLUE, rgb("B0B0B0")])),
        ("MlSkinFlatBtn", flat_button()),
        ("MlSkinMsgIcon_Error", message_icon("Error")),
        ("MlSkinMsgIcon_Warn", message_icon("Warn")),
        ("MlSkinMsgIcon_Info", message_icon("Info")),
        ("MlSkinMsgIcon_OK", message_icon("OK")),
        ("MlSkinMsgIcon_Question", message_icon("Question")),
        ("MlSkinBorderHot", frame_image(12, LIGHT_BLUE)),
        ("MlSkinBorderNormal", frame_image(12, GREY_FRAME)),
        ("MlSkinBtn_close", caption_button(39, 19, glyph_close, close_grounds)),
        ("MlSkinBtn_max", caption_button(28, 19, glyph_max, blue_grounds)),
        ("MlSkinBtn_mini", caption_button(28, 19, glyph_mini, blue_grounds)),
        ("MlSkinBtn_restore", caption_button(28, 19, glyph_restore, blue_grounds)),
        ("MlSkinTips_close", small_close_cells(3, 16, [T, rgb("E0E0E0"), RED], [rgb("707070"), DARK_GREY, WHITE])),
        ("MlSkinSlider_dragBackground", single(12, 12, lambda c: (c.paint(circle(6, 6, 5.5), WHITE),
                                                                  c.paint(ring(circle(6, 6, 5.0), 1.0), BLUE)))),
        ("MlSkinPreview_bkg", checker()),
        ("MlSkinSlider_Aio_light_bkg", bar(102, 6, rgb("E8E8E8"), rgb("D4D4D4"), rgb("B4B4B4"))),
        ("MlSkinPasswordchar", single(8, 8, lambda c: c.paint(circle(4, 4, 3), DARK_GREY))),
        ("MlSkinKeyboard", single(20, 14, keyboard)),
        ("MlSkinDrop_arrow_hot", single(9, 9, lambda c: c.paint(triangle(4.5, 4.5, 3.5, "down"), BLUE))),
        ("MlSkinDrop_arrow_normal", single(9, 9, lambda c: c.paint(triangle(4.5, 4.5, 3.5, "down"), DARK_GREY))),
        ("MlSkinExpand_1", expand_box(False)),
        ("MlSkinExpand_2", expand_box(True)),
        ("MlSkinCancel_18_Normal", small_close_cells(1, 18, [rgb("C8C8C8")], [WHITE])),
        ("MlSkinCancel_18_Hot", small_close_cells(1, 18, [RED], [WHITE])),
        ("MlSkinMenu_bk", frame_image(12, rgb("B4B4B4"), WHITE, 2)),
        ("MlSkinMenu_hilight", frame_image(12, rgb("7DB8F0"), rgb("DCEBFA"), 2)),
        ("MlSkinMenu_sub_arrow", single(5, 9, lambda c: c.paint(triangle(2.5, 4.5, 3.5, "right"), DARK_GREY))),
        ("MlSkinMenu_icon_check", single(16, 16, lambda c: c.paint(polyline([(4, 8.5), (7, 11.5), (12.5, 5)], 1.1),
                                                                  DARK_GREY))),
        ("MlSkinMenu_icon_radio", single(16, 16, lambda c: c.paint(circle(8, 8, 3), DARK_GREY))),
        ("MlSkinTabDown", tab(rgb("FFFFFF"), rgb("F2F2F2"), rgb("A0A0A0"), opaque_ground=rgb("F2ECE1"))),
        ("MlSkinTabHover", tab(rgb("F4FAFF"), rgb("DCEBFA"), LIGHT_BLUE)),
        ("MlSkinTab_button_normal", tab(rgb("F6F6F6"), rgb("E4E4E4"), rgb("B0B0B0"))),
        ("MlSkinTab_button_hot", tab(rgb("F4FAFF"), rgb("DCEBFA"), LIGHT_BLUE)),
        ("MlSkinTab_button_down", tab(rgb("FFFFFF"), rgb("F8F8F8"), rgb("909090"))),
        ("MlSkinBar_base", bar(102, 13, rgb("F2F2F2"), rgb("DADADA"), rgb("B0B0B0"))),
        ("MlSkinBar_cur", bar_fill(102, 13)),
        ("MlSkinScrollbar_bar_down", scroll_thumb(12, 30, rgb("A9CDEE"), rgb("8DB9E3"), PRESSED_BLUE, False)),
        ("MlSkinScrollbar_bar_highlight", scroll_thumb(12, 30, rgb("DCEBFA"), rgb("C2DCF5"), LIGHT_BLUE, False)),
        ("MlSkinScrollbar_bar_normal", scroll_thumb(12, 30, rgb("E8E8E8"), rgb("D6D6D6"), rgb("A8A8A8"), False)),
        ("MlSkinScrollbar_bkg", single(12, 12, lambda c: c.fill_all(rgb("F0F0F0")))),
        ("MlSkinScrollbar_arrowdown_normal", scroll_arrow("down", "normal")),
        ("MlSkinScrollbar_arrowup_normal", scroll_arrow("up", "normal")),
        ("MlSkinScrollbar_horz_bkg", single(12, 12, lambda c: c.fill_all(rgb("F0F0F0")))),
        ("MlSkinScrollbar_horzbar_down", scroll_thumb(30, 12, rgb("A9CDEE"), rgb("8DB9E3"), PRESSED_BLUE, True)),
        ("MlSkinScrollbar_horzbar_highlight", scroll_thumb(30, 12, rgb("DCEBFA"), rgb("C2DCF5"), LIGHT_BLUE, True)),
        ("MlSkinScrollbar_horzbar_normal", scroll_thumb(30, 12, rgb("E8E8E8"), rgb("D6D6D6"), rgb("A8A8A8"), True)),
        ("MlSkinScrollbar_arrowleft_normal", scroll_arrow("left", "normal")),
        ("MlSkinScrollbar_arrowright_normal", scroll_arrow("right", "normal")),
        ("MlSkinScrollbar_arrowdown_down", scroll_arrow("down", "down")),
        ("MlSkinScrollbar_arrowdown_highlight", scroll_arrow("down", "highlight")),
        ("MlSkinScrollbar_arrowleft_down", scroll_arrow("left", "down")),
        ("MlSkinScrollbar_arrowleft_highlight", scroll_arrow("left", "highlight")),
        ("MlSkinScrollbar_arrowright_down", scroll_arrow("right", "down")),
        ("MlSkinScrollbar_arrowright_highlight", scroll_arrow("right", "highlight")),
        ("MlSkinScrollbar_arrowup_down", scroll_arrow("up", "down")),
        ("MlSkinScrollbar_arrowup_highlight", scroll_arrow("up", "highlight")),
        ("MlSkinDrag_flag", single(8, 8, grip)),
        ("MlSkinSwitch_on", switch(True)),
        ("MlSkinSwitch_off", switch(False)),
        ("MlSkinMini_close_btn", small_close_cells(3, 12, [T, rgb("E0E0E0"), RED], [rgb("707070"), DARK_GREY, WHITE])),
        ("MlSkinColor_tabs", single(12, 12, color_tabs)),
        ("MlSkinBrower_back", browser_arrow("left")),
        ("MlSkinBrower_front", browser_arrow("right")),
        ("MlSkinBrower_up", browser_arrow("up")),
        ("MlSkinBrower_down", browser_arrow("down")),
        ("MlSkinSearch_icon", single(16, 16, magnifier)),
        ("MlSkinCalendar_18_N", calendar(False)),
        ("MlSkinCalendar_18_H", calendar(True)),
        ("MlSkinSpin_normal_up", spin("up", "normal")),
        ("MlSkinSpin_highlight_up", spin("up", "highlight")),
        ("MlSkinSpin_pushed_up", spin("up", "pushed")),
        ("MlSkinSpin_normal_down", spin("down", "normal")),
        ("MlSkinSpin_highlight_down", spin("down", "highlight")),
        ("MlSkinSpin_pushed_down", spin("down", "pushed")),
        ("MlSkinToolbtn", flat_button()),
        ("MlSkinCheckedCheckbox_18", checkbox18(True, False)),
        ("MlSkinCheckedCheckbox_h_18", checkbox18(True, True)),
        ("MlSkinUncheckedCheckbox_18", checkbox18(False, False)),
        ("MlSkinUncheckedCheckbox_h_18", checkbox18(False, True)),
        ("icon", window_icon()),
    ]
    return [(name, canvas, "dmOpaque" if name == "MlSkinTabDown" else blend) for name, canvas in items]


INSTALLER_IMAGES = ["MlSkinCheckBox", "MlSkinBtn_close", "MlSkinBtn_mini", "MlSkinBtn_max", "MlSkinBtn_restore",
                    "MlSkinFlatBtn", "MlSkinBar_base", "MlSkinBar_cur", "icon"]

# ----------------------------------------------------------------------------------------------
# Output.


def text(s):
    b = s.encode("ascii")
    return struct.pack("<H", len(b)) + b


def pixel_bytes(canvas):
    return struct.pack("<%dI" % (canvas.w * canvas.h), *canvas.pixels())


def pack(items):
    out = bytearray(b"VLTSKIN2")
    out += struct.pack("<I", len(items))
    for name, canvas, mode in items:
        stream = zlib.compress(pixel_bytes(canvas), 9)
        out += text(name) + text(mode) + text("TNearestResampler")
        out += struct.pack("<III", canvas.w, canvas.h, len(stream)) + stream
    return bytes(out)


def pack_plain(items):
    out = bytearray(b"VLTSKIN1")
    out += struct.pack("<I", len(items))
    for name, canvas, mode in items:
        block = struct.pack("<ii", canvas.w, canvas.h) + pixel_bytes(canvas)
        out += text(name) + text(mode) + text("TNearestResampler") + struct.pack("<I", len(block)) + block
    return bytes(out)


def png_bytes(w, h, argb):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for p in argb[y * w:(y + 1) * w]:
            raw += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def preview(canvas, scale=8):
    """Enlarged copy on a light checkerboard with a green band below (the window's colour), so that
    alpha and the look on the title band both show."""
    w, h = canvas.w * scale, canvas.h * scale * 2 + scale
    out = []
    src = canvas.pixels()
    for y in range(h):
        for x in range(w):
            sy = y % (canvas.h * scale + scale)
            on_green = y >= canvas.h * scale + scale
            if sy >= canvas.h * scale:
                out.append(0xFFFFFFFF)
                continue
            if on_green:
                ground = (0x88, 0xCB, 0x82)
            else:
                ground = (0xFF, 0xFF, 0xFF) if ((x // 6) + (y // 6)) % 2 == 0 else (0xCC, 0xCC, 0xCC)
            p = src[(sy // scale) * canvas.w + x // scale]
            a = (p >> 24) / 255.0
            r = int(round(((p >> 16) & 255) * a + ground[0] * (1 - a)))
            g = int(round(((p >> 8) & 255) * a + ground[1] * (1 - a)))
            b = int(round((p & 255) * a + ground[2] * (1 - a)))
            out.append(0xFF000000 | (r << 16) | (g << 8) | b)
    return w, h, out


def main():
    items = build_items()
    assert len(items) == 84, len(items)
    with open(sys.argv[1], "wb") as f:
        f.write(pack(items))
    if len(sys.argv) > 2:
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, canvas, _ in items:
            if name in INSTALLER_IMAGES:
                with open(os.path.join(sys.argv[2], name + ".png"), "wb") as f:
                    f.write(png_bytes(*preview(canvas)))
    if len(sys.argv) > 3:
        with open(sys.argv[3], "wb") as f:
            f.write(pack_plain(items))


if __name__ == "__main__":
    main()
