#!/usr/bin/python3
"""Draws Korvale's skin pictures.

Writes the pictures that lie beside the program (resources/skin/app) and the
ones carried in the program's Qt resources (resources/skin/qrc). Every shape is
drawn at SS times the final size and scaled down with a box filter, which gives
clean anti-aliased edges. The output depends only on this file, Pillow and the
Noto CJK fonts, so running it twice gives the same bytes.

Usage:
    tools/make_skins.py                  # rewrite resources/skin/{app,qrc}
    tools/make_skins.py --out DIR        # write DIR/app and DIR/qrc instead
    tools/make_skins.py --preview P.png  # also compose a window preview
"""

import argparse
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont

SS = 4  # supersampling factor

# Palette.
BODY = (40, 42, 46)
SELECTION = (72, 75, 82)  # selected row band of the station lists
SEPARATOR = (48, 52, 55)
AMBER = (255, 170, 0)
AMBER_MID = (254, 150, 0)
AMBER_DEEP = (253, 121, 0)
AMBER_LIGHT = (255, 196, 64)
INK = (214, 217, 222)  # light glyphs and titles
SOFT = (150, 154, 162)  # secondary text and idle glyphs
DARK_EDGE = (22, 23, 26)

FONT_DIR = "/usr/share/fonts/opentype/noto"
FONT_FILES = {"regular": "NotoSansCJK-Regular.ttc", "bold": "NotoSansCJK-Bold.ttc"}
FONT_FACE = "Noto Sans CJK SC"

PRODUCT = "Korvale"
PRODUCT_CN = "网络收音机"
TAGLINE = "收听全国电台"


# ---------------------------------------------------------------------------
# Drawing helpers


def rgba(colour, alpha=None):
    if len(colour) == 4:
        return colour if alpha is None else colour[:3] + (alpha,)
    return tuple(colour) + (255 if alpha is None else alpha,)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


_fonts = {}


def font(weight, size):
    """Noto Sans CJK SC at `size` pixels."""
    key = (weight, size)
    if key not in _fonts:
        path = os.path.join(FONT_DIR, FONT_FILES[weight])
        for index in range(10):
            f = ImageFont.truetype(path, round(size), index=index)
            if f.getname()[0] == FONT_FACE:
                _fonts[key] = f
                break
        else:
            sys.exit("make_skins: %s not found in %s" % (FONT_FACE, path))
    return _fonts[key]


BAYER4 = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))


def smooth_field(w, h, colour_at):
    """An RGB picture from colour_at(x, y) -> float RGB, ordered-dithered so that
    the faint gradients of the dark palette show no bands."""
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        row = BAYER4[y % 4]
        for x in range(w):
            r, g, b = colour_at(x + 0.5, y + 0.5)
            t = (row[x % 4] + 0.5) / 16.0
            px[x, y] = (min(255, max(0, int(r + t))), min(255, max(0, int(g + t))),
                        min(255, max(0, int(b + t))))
    return im


def ramp(stops, p):
    """Piecewise-linear colour through (position, RGB) stops, as floats."""
    if p <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if p <= p1:
            t = (p - p0) / (p1 - p0) if p1 > p0 else 0.0
            return tuple(a + (b - a) * t for a, b in zip(c0, c1))
    return stops[-1][1]


def soft_spot(x, y, cx, cy, rx, ry):
    """1 at (cx, cy), easing smoothly to 0 at the ellipse rim."""
    d2 = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
    return (1.0 - d2) ** 2 if d2 < 1.0 else 0.0


class Canvas:
    """An RGBA picture drawn at SS times its final size, in final-pixel units."""

    def __init__(self, w, h, background=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.size = (w * SS, h * SS)
        if isinstance(background, Image.Image):
            # a finished picture to draw on; blown up without smoothing so
            # that the final box filter gives its pixels back unchanged
            self.im = background.convert("RGBA").resize(self.size, Image.NEAREST)
        else:
            self.im = Image.new("RGBA", self.size, rgba(background))

    # -- masks (coverage images at supersampled size) ------------------------

    def _mask(self):
        m = Image.new("L", self.size, 0)
        return m, ImageDraw.Draw(m)

    @staticmethod
    def _p(points):
        return [(x * SS, y * SS) for x, y in points]

    def rect(self, x0, y0, x1, y1, r=0):
        """Rectangle covering [x0, x1) x [y0, y1), corners rounded by r."""
        m, d = self._mask()
        box = (round(x0 * SS), round(y0 * SS), round(x1 * SS) - 1, round(y1 * SS) - 1)
        if r > 0:
            d.rounded_rectangle(box, radius=round(r * SS), fill=255)
        else:
            d.rectangle(box, fill=255)
        return m

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m, d = self._mask()
        d.ellipse(((cx - rx) * SS, (cy - ry) * SS, (cx + rx) * SS - 1, (cy + ry) * SS - 1),
                  fill=255)
        return m

    def polygon(self, points):
        m, d = self._mask()
        d.polygon(self._p(points), fill=255)
        return m

    def rotated_ellipse(self, cx, cy, rx, ry, degrees, steps=72):
        a = math.radians(degrees)
        pts = []
        for i in range(steps):
            t = 2 * math.pi * i / steps
            x, y = rx * math.cos(t), ry * math.sin(t)
            pts.append((cx + x * math.cos(a) - y * math.sin(a),
                        cy + x * math.sin(a) + y * math.cos(a)))
        return self.polygon(pts)

    def line(self, points, width, caps=True):
        """Polyline of the given width with round joins and (optionally) round caps."""
        m, d = self._mask()
        d.line(self._p(points), fill=255, width=max(1, round(width * SS)), joint="curve")
        if caps:
            r = width / 2
            for x, y in (points[0], points[-1]):
                d.ellipse(((x - r) * SS, (y - r) * SS, (x + r) * SS, (y + r) * SS), fill=255)
        return m

    def arc(self, cx, cy, r, start, end, width):
        """Arc of a circle with centre line radius r; angles in degrees, clockwise from 3 o'clock."""
        pts = []
        steps = max(8, int(abs(end - start) / 3))
        for i in range(steps + 1):
            t = math.radians(start + (end - start) * i / steps)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        return self.line(pts, width)

    def text(self, x, y, s, weight, size, anchor="ls"):
        m, d = self._mask()
        d.text((x * SS, y * SS), s, font=font(weight, size * SS), fill=255, anchor=anchor)
        return m

    @staticmethod
    def text_width(s, weight, size):
        return font(weight, size * SS).getlength(s) / SS

    @staticmethod
    def cut(a, b):
        return ImageChops.subtract(a, b)

    @staticmethod
    def union(*masks):
        out = masks[0]
        for m in masks[1:]:
            out = ImageChops.lighter(out, m)
        return out

    @staticmethod
    def clip(a, b):
        return ImageChops.multiply(a, b)

    # -- paints --------------------------------------------------------------

    def vgrad(self, stops):
        """Vertical gradient through (y, colour) stops; colours RGB or RGBA."""
        return self._grad(stops, vertical=True)

    def hgrad(self, stops):
        return self._grad(stops, vertical=False)

    def _grad(self, stops, vertical):
        n = self.size[1] if vertical else self.size[0]
        stops = [(pos * SS, rgba(c)) for pos, c in stops]
        line = Image.new("RGBA", (1, n) if vertical else (n, 1))
        px = line.load()
        for i in range(n):
            p = i + 0.5
            if p <= stops[0][0]:
                c = stops[0][1]
            elif p >= stops[-1][0]:
                c = stops[-1][1]
            else:
                for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
                    if p0 <= p <= p1:
                        c = mix(c0, c1, (p - p0) / (p1 - p0) if p1 > p0 else 0)
                        break
            px[(0, i) if vertical else (i, 0)] = c
        return line.resize(self.size, Image.NEAREST)

    def glow(self, cx, cy, rx, ry, colour, alpha):
        """A soft radial spot: `alpha` at the centre, fading smoothly to 0 at the rim."""
        g = Image.radial_gradient("L").resize((max(1, round(2 * rx * SS)), max(1, round(2 * ry * SS))),
                                              Image.BILINEAR)
        # radial_gradient is 0 at the centre and 255 at radius 128 (of 256).
        g = g.point(lambda v: round(alpha * max(0.0, 1 - min(1.0, v / 127.5)) ** 2))
        m = Image.new("L", self.size, 0)
        m.paste(g, (round((cx - rx) * SS), round((cy - ry) * SS)))
        self.fill(m, rgba(colour, 255))

    def fill(self, mask, paint, opacity=1.0):
        """Composite `paint` (colour or full-size RGBA picture) through `mask`."""
        if isinstance(paint, Image.Image):
            src = paint
        else:
            src = Image.new("RGBA", self.size, rgba(paint))
        alpha = ImageChops.multiply(src.getchannel("A"), mask)
        if opacity < 1.0:
            alpha = alpha.point(lambda v: round(v * opacity))
        layer = src.copy()
        layer.putalpha(alpha)
        self.im.alpha_composite(layer)

    def paste(self, picture, x, y):
        """Composite a finished (final-size) RGBA picture at (x, y)."""
        big = picture.resize((picture.width * SS, picture.height * SS), Image.NEAREST)
        self.im.alpha_composite(big, (round(x * SS), round(y * SS)))

    def draw_shape(self, x, y, w, h, painter):
        """Let `painter(canvas)` draw on a w x h supersampled canvas and composite it at (x, y)."""
        sub = Canvas(w, h)
        painter(sub)
        self.im.alpha_composite(sub.im, (round(x * SS), round(y * SS)))

    def result(self, background=None):
        """The finished picture: RGBA, or RGB flattened on `background`."""
        small = self.im.resize((self.w, self.h), Image.BOX)
        if background is None:
            return small
        flat = Image.new("RGBA", small.size, rgba(background))
        flat.alpha_composite(small)
        return flat.convert("RGB")


# ---------------------------------------------------------------------------
# Glyphs, drawn into a box (x, y, w, h) in final pixels


def glyph_play(c, cx, cy, size, paint):
    h = size
    w = size * 0.92
    x0 = cx - w * 0.42
    tri = [(x0, cy - h / 2), (x0 + w, cy), (x0, cy + h / 2)]
    # slightly rounded corners: a polygon plus a thin outline with round joins
    c.fill(c.union(c.polygon(tri), c.line(tri + [tri[0]], 1.0, caps=False)), paint)


def glyph_stop(c, cx, cy, size, paint):
    c.fill(c.rect(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, r=1.6), paint)


def glyph_skip(c, cx, cy, size, paint, forward):
    """Previous/next track: two triangles and a bar (mirrored for previous)."""
    h = size
    tw = size * 0.55
    # layout from the centre: triangle, triangle, bar
    total = 2 * tw + 2.2
    left = cx - total / 2
    shapes = []
    for i in range(2):
        x = left + i * tw
        if forward:
            tri = [(x, cy - h / 2), (x + tw, cy), (x, cy + h / 2)]
        else:
            tri = [(x + 2.2 + tw, cy - h / 2), (x + 2.2, cy), (x + 2.2 + tw, cy + h / 2)]
        shapes.append(c.polygon(tri))
        shapes.append(c.line(tri + [tri[0]], 0.8, caps=False))
    bar_x = left + 2 * tw if forward else left
    shapes.append(c.rect(bar_x, cy - h / 2, bar_x + 2.2, cy + h / 2, r=0.8))
    c.fill(c.union(*shapes), paint)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def glyph_star(c, cx, cy, r, paint, outline_only=False):
    pts = star_points(cx, cy, r, r * 0.45)
    ring = c.line(pts + [pts[0]], 1.4, caps=False)
    if outline_only:
        c.fill(ring, paint)
    else:
        c.fill(c.union(c.polygon(pts), c.line(pts + [pts[0]], 0.9, caps=False)), paint)


def glyph_magnifier(c, cx, cy, r, paint):
    lens = c.cut(c.ellipse(cx - 1.5, cy - 1.5, r), c.ellipse(cx - 1.5, cy - 1.5, r - 1.9))
    d = r * 0.72
    handle = c.line([(cx - 1.5 + d, cy - 1.5 + d), (cx - 1.5 + d + 4.6, cy - 1.5 + d + 4.6)], 2.4)
    c.fill(c.union(lens, handle), paint)


def glyph_back(c, cx, cy, size, paint):
    """A left arrow that turns back up: the 'return' sign."""
    w = size
    x0, x1 = cx - w / 2, cx + w / 2
    y = cy + 2
    shaft = c.line([(x0 + 1, y), (x1 - 3.5, y), (x1 - 1, y - 2.5), (x1 - 1, y - 6)], 1.8)
    # smooth the corner with an arc instead of the hard bend
    shaft = c.union(c.line([(x0 + 1, y), (x1 - 4, y)], 1.8),
                    c.arc(x1 - 4, y - 3.5, 3.5, 90, 0, 1.8),
                    c.line([(x1 - 0.5, y - 3.5), (x1 - 0.5, y - 6.5)], 1.8))
    head = c.line([(x0 + 4.5, y - 3.5), (x0 + 1, y), (x0 + 4.5, y + 3.5)], 1.8)
    c.fill(c.union(shaft, head), paint)


def glyph_speaker(c, cx, cy, size, paint):
    """Speaker box and cone, centred on its own width; returns the right edge."""
    h = size
    bx0 = cx - h * 0.55
    box = c.rect(bx0, cy - h * 0.2, bx0 + h * 0.32, cy + h * 0.2, r=0.6)
    cone = c.polygon([(bx0 + h * 0.26, cy - h * 0.2), (bx0 + h * 0.62, cy - h * 0.5),
                      (bx0 + h * 0.62, cy + h * 0.5), (bx0 + h * 0.26, cy + h * 0.2)])
    c.fill(c.union(box, cone, c.line([(bx0 + h * 0.62, cy - h * 0.5),
                                      (bx0 + h * 0.62, cy + h * 0.5)], 0.8)), paint)
    return bx0 + h * 0.62


def glyph_notes(c, cx, cy, size, paint):
    """Two beamed eighth notes."""
    s = size / 14.0
    heads = [(cx - 3.6 * s, cy + 4.2 * s), (cx + 3.6 * s, cy + 2.8 * s)]
    masks = []
    stem_tops = []
    for hx, hy in heads:
        masks.append(c.rotated_ellipse(hx, hy, 2.6 * s, 1.9 * s, -22))
        sx = hx + 2.1 * s
        top = hy - 8.6 * s
        masks.append(c.rect(sx - 0.65 * s, top, sx + 0.65 * s, hy - 0.4 * s))
        stem_tops.append((sx, top))
    (ax, ay), (bx, by) = stem_tops
    t = 2.2 * s
    masks.append(c.polygon([(ax - 0.65 * s, ay), (bx + 0.65 * s, by), (bx + 0.65 * s, by + t),
                            (ax - 0.65 * s, ay + t)]))
    c.fill(c.union(*masks), paint)


def glyph_mast(c, cx, top, height, paint, waves=True, stroke=None):
    """A broadcast mast with radio waves, `height` tall from `top`."""
    u = height / 30.0
    stroke = stroke or 1.5 * u
    tip = (cx, top + 4 * u)
    base_y = top + height
    legs = [(cx - 7 * u, base_y), (cx, tip[1] + 1.5 * u), (cx + 7 * u, base_y)]
    shapes = [c.line(legs, stroke)]
    # cross bracing between the legs
    def leg_x(y, side):
        t = (y - (tip[1] + 1.5 * u)) / (base_y - (tip[1] + 1.5 * u))
        return cx + side * 7 * u * t
    levels = [top + 13 * u, top + 20.5 * u, base_y]
    for ya, yb in zip(levels, levels[1:]):
        shapes.append(c.line([(leg_x(ya, -1), ya), (leg_x(yb, 1), yb)], stroke * 0.7))
        shapes.append(c.line([(leg_x(ya, 1), ya), (leg_x(yb, -1), yb)], stroke * 0.7))
    for ya in levels[:-1]:
        shapes.append(c.line([(leg_x(ya, -1), ya), (leg_x(ya, 1), ya)], stroke * 0.7))
    shapes.append(c.ellipse(tip[0], tip[1], 2.4 * u))
    if waves:
        for r in (6.5 * u, 11 * u):
            shapes.append(c.arc(tip[0], tip[1], r, -40, 40, stroke))
            shapes.append(c.arc(tip[0], tip[1], r, 140, 220, stroke))
    c.fill(c.union(*shapes), paint)


def radio_emblem(size):
    """The Korvale emblem: a graphite radio set on an amber rounded tile (RGBA)."""
    c = Canvas(size, size)
    n = float(size)
    u = n / 64.0
    inset = 0 if size <= 16 else u * 1.5
    tile = c.rect(inset, inset, n - inset, n - inset, r=n * 0.23)
    c.fill(tile, c.vgrad([(0, (255, 190, 40)), (n * 0.55, AMBER_MID), (n, (240, 110, 0))]))
    if size >= 32:
        # soft top sheen and a darker rim
        rim = c.cut(tile, c.rect(inset + u * 1.6, inset + u * 1.6, n - inset - u * 1.6,
                                 n - inset - u * 1.6, r=n * 0.23 - u * 1.6))
        c.fill(rim, (150, 70, 0, 120))
        sheen = c.clip(tile, c.ellipse(n / 2, -n * 0.28, n * 0.75, n * 0.62))
        c.fill(sheen, (255, 255, 255, 38))
    ink = (36, 37, 41)
    # antenna
    if size <= 16:
        c.fill(c.line([(n * 0.58, n * 0.36), (n * 0.76, n * 0.12)], max(1.3, 3.2 * u)), ink)
    else:
        c.fill(c.line([(n * 0.58, n * 0.36), (n * 0.75, n * 0.14)], 3.2 * u), ink)
        c.fill(c.ellipse(n * 0.75, n * 0.14, 3.6 * u), ink)
    # body
    bx0, by0, bx1, by1 = n * 0.17, n * 0.34, n * 0.83, n * 0.80
    if size <= 16:
        bx0, by0, bx1, by1 = n * 0.13, n * 0.36, n * 0.87, n * 0.84
    body = c.rect(bx0, by0, bx1, by1, r=max(1.0, 6 * u))
    if size >= 64:
        c.fill(c.rect(bx0, by0 + 1.5 * u, bx1, by1 + 1.5 * u, r=6 * u), (120, 50, 0, 90))
    c.fill(body, ink)
    # speaker on the left
    sx, sy = bx0 + (by1 - by0) * 0.5, (by0 + by1) / 2
    sr = (by1 - by0) * 0.33
    if size <= 16:
        c.fill(c.ellipse(sx, sy, sr + 0.3), AMBER)
        c.fill(c.rect(n * 0.60, sy - 1.2, n * 0.76, sy + 0.2), AMBER)
        return c.result()
    c.fill(c.cut(c.ellipse(sx, sy, sr), c.ellipse(sx, sy, sr - 2.4 * u)), AMBER)
    c.fill(c.ellipse(sx, sy, sr * 0.42), AMBER)
    if size >= 64:
        c.fill(c.ellipse(sx, sy, sr * 0.16), ink)
    # dial and tuning knob on the right
    dx0, dx1 = n * 0.56, n * 0.75
    c.fill(c.rect(dx0, by0 + (by1 - by0) * 0.22, dx1, by0 + (by1 - by0) * 0.22 + 3 * u, r=1.5 * u),
           AMBER)
    c.fill(c.rect(dx0, by0 + (by1 - by0) * 0.40, dx1 - 5 * u, by0 + (by1 - by0) * 0.40 + 2.4 * u,
                  r=1.2 * u), (255, 170, 0, 170))
    c.fill(c.ellipse((dx0 + dx1) / 2, by0 + (by1 - by0) * 0.72, 4.2 * u), AMBER)
    if size >= 64:
        c.fill(c.ellipse((dx0 + dx1) / 2, by0 + (by1 - by0) * 0.72, 1.6 * u), ink)
        c.fill(c.line([(bx0 + 3 * u, by0 + 0.8 * u), (bx1 - 3 * u, by0 + 0.8 * u)], 0.8 * u),
               (255, 255, 255, 30))
    return c.result()


# ---------------------------------------------------------------------------
# Button plates


PLATE = {
    # state: (border, face top, face bottom, sheen alpha)
    "normal": ((24, 25, 28), (66, 69, 76), (47, 49, 54), 34),
    "hover": ((30, 30, 30), (80, 84, 92), (56, 59, 65), 46),
}


def plate(c, x0, y0, x1, y1, r, state="normal", accent=False):
    """A raised rounded plate filling [x0, x1) x [y0, y1), with a 1-pixel drop shadow."""
    border, top, bottom, sheen = PLATE[state]
    c.fill(c.rect(x0, y0 + 1, x1, y1, r), (0, 0, 0, 70))
    outer = c.rect(x0, y0, x1, y1 - 1, r)
    c.fill(outer, border)
    face = c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 2, r - 1)
    c.fill(face, c.vgrad([(y0 + 1, top), (y1 - 2, bottom)]))
    c.fill(c.cut(face, c.rect(x0 + 1, y0 + 2, x1 - 1, y1 - 2, r - 1)), (255, 255, 255, sheen))
    if accent or state == "hover":
        # a faint amber rim for hover and for the main (play) button
        ring = c.cut(outer, c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 2, r - 1))
        c.fill(ring, (255, 150, 0, 60 if state == "hover" else 34))


def glyph_paint(c, state, y0, y1):
    if state == "hover":
        return c.vgrad([(y0, AMBER_LIGHT), (y1, AMBER_DEEP)])
    return c.vgrad([(y0, (226, 229, 234)), (y1, (176, 180, 188))])


def amber_paint(c, y0, y1):
    return c.vgrad([(y0, AMBER_LIGHT), ((y0 + y1) / 2, AMBER), (y1, AMBER_DEEP)])


# ---------------------------------------------------------------------------
# The pictures


def face_transport(w, h, kind, state):
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 6, state, accent=kind in ("play", "stop"))
    cx, cy = w / 2, (h - 1) / 2
    if kind == "play":
        glyph_play(c, cx + 0.5, cy, 12, amber_paint(c, cy - 6, cy + 6))
    elif kind == "stop":
        glyph_stop(c, cx, cy, 10, amber_paint(c, cy - 5, cy + 5))
    else:
        glyph_skip(c, cx, cy, 10, glyph_paint(c, state, cy - 5, cy + 5), kind == "next")
    return c


def face_favourite(state):
    w, h = 37, 29
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 6, state)
    cy = (h - 1) / 2 + 0.3
    glyph_star(c, w / 2, cy, 7.6, glyph_paint(c, state, cy - 7, cy + 6))
    return c


def face_search(state):
    c = Canvas(27, 27)
    plate(c, 0, 0, 27, 27, 6, state)
    glyph_magnifier(c, 13.5 + 0.5, 13 + 0.2, 5.4, glyph_paint(c, state, 7, 19))
    return c


def face_back(state):
    w, h = 30, 26
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 5, state)
    glyph_back(c, w / 2, (h - 1) / 2 - 1, 14, glyph_paint(c, state, 6, 19))
    return c


def face_mute(muted):
    w, h = 26, 24
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 5)
    cy = (h - 1) / 2
    paint = glyph_paint(c, "normal", cy - 6, cy + 6)
    right = glyph_speaker(c, w / 2 - 1.2, cy, 11, paint)
    if muted:
        x0 = right + 2.2
        cross = c.union(c.line([(x0, cy - 2.8), (x0 + 5.2, cy + 2.8)], 1.6),
                        c.line([(x0, cy + 2.8), (x0 + 5.2, cy - 2.8)], 1.6))
        c.fill(cross, amber_paint(c, cy - 3, cy + 3))
    else:
        waves = c.union(c.arc(right - 1, cy, 4.2, -45, 45, 1.3),
                        c.arc(right - 1, cy, 7.4, -48, 48, 1.3))
        c.fill(waves, amber_paint(c, cy - 6, cy + 6))
    return c


def row_icon(selected):
    w, h = 30, 29
    c = Canvas(w, h, SELECTION if selected else BODY)
    if selected:
        c.glow(w / 2, h / 2, 12, 12, AMBER, 40)
        paint = amber_paint(c, 7, 21)
    else:
        paint = c.vgrad([(7, (150, 154, 162)), (21, (112, 116, 124))])
    glyph_notes(c, w / 2 - 0.5, h / 2 - 1, 13, paint)
    return c


def default_logo():
    n = 61
    c = Canvas(n, n, BODY)
    card = c.rect(0, 0, n, n, r=7)
    c.fill(card, c.vgrad([(0, (62, 65, 72)), (n, (44, 46, 51))]))
    c.glow(n / 2, 22, 26, 22, AMBER, 46)
    c.fill(c.cut(card, c.rect(1, 1, n - 1, n - 1, r=6)), (255, 255, 255, 22))
    c.fill(c.cut(c.rect(0, 0, n, n, r=7), c.rect(0, 0, n, n - 1, r=7)), (0, 0, 0, 60))
    glyph_mast(c, n / 2, 12, 36, amber_paint(c, 13, 49))
    c.fill(c.rect(n / 2 - 14, 49.4, n / 2 + 14, 50.8, r=0.7),
           c.hgrad([(n / 2 - 14, (255, 170, 0, 0)), (n / 2, (255, 170, 0, 170)),
                    (n / 2 + 14, (255, 170, 0, 0))]))
    return c


def logo_strip():
    w, h = 61, 6
    c = Canvas(w, h)
    # the logo's bottom fades into the body, underlined by an amber hairline
    c.fill(c.rect(0, 0, w, h), c.vgrad([(0, rgba(BODY, 0)), (3.5, rgba(BODY, 200))]))
    line = c.rect(0, 4, w, 6)
    c.fill(line, c.hgrad([(0, rgba(AMBER_DEEP, 0)), (14, AMBER_MID), (w / 2, AMBER),
                          (w - 14, AMBER_MID), (w, rgba(AMBER_DEEP, 0))]))
    return c


def volume_frame():
    w, h = 106, 7
    c = Canvas(w, h)
    outer = c.rect(0, 0, w, h, r=3.5)
    c.fill(outer, (22, 23, 26))
    c.fill(c.rect(1, 1, w - 1, h - 1, r=2.5), (32, 33, 37))
    # a faint lit lower edge makes the groove look sunk into the body
    c.fill(c.cut(outer, c.rect(0, 0, w, h - 0.75, r=3.5)), (255, 255, 255, 36))
    return c


def tree_icon(kind):
    c = Canvas(16, 16)
    if kind == "root":
        glyph_mast(c, 8, 1, 14, c.vgrad([(1, (222, 225, 230)), (15, (170, 174, 182))]),
                   stroke=1.15)
    elif kind == "node":
        c.fill(c.cut(c.ellipse(8, 8, 3.6), c.ellipse(8, 8, 2.3)), (132, 136, 144))
    else:
        c.glow(8, 8, 7.5, 7.5, AMBER, 90)
        c.fill(c.ellipse(8, 8, 3.6), amber_paint(c, 4.5, 11.5))
    return c


def banner():
    w, h = 364, 36
    c = Canvas(w, h)
    card = c.rect(0, 0, w, h, r=5)
    c.fill(card, c.vgrad([(0, (52, 55, 61)), (h, (35, 37, 41))]))
    # warm light behind the emblem, cool fade to the right
    glow = Canvas(w, h)
    glow.glow(22, 18, 110, 42, AMBER, 70)
    c.fill(card, glow.im)
    # faint broadcast rings spreading from the emblem
    rings = c.union(*[c.arc(19, 18, r, -38, 38, 0.9) for r in (30, 44, 60, 78)])
    c.fill(c.clip(rings, card), c.hgrad([(30, (255, 170, 0, 70)), (110, (255, 170, 0, 0))]))
    # equaliser bars, fading out under the tagline
    bars = []
    heights = [5, 9, 6, 12, 8, 15, 10, 7, 13, 9, 5, 8, 11, 6, 4]
    for i, bh in enumerate(heights):
        x = 196 + i * 5
        bars.append(c.rect(x, 27 - bh, x + 3, 27, r=1))
    c.fill(c.union(*bars), c.hgrad([(194, (255, 170, 0, 0)), (230, (255, 170, 0, 64)),
                                    (270, (255, 170, 0, 0))]))
    # border and top sheen
    c.fill(c.cut(card, c.rect(1, 1, w - 1, h - 1, r=4)), (18, 19, 21, 255))
    c.fill(c.cut(c.rect(1, 1, w - 1, h - 1, r=4), c.rect(1, 2, w - 1, h - 1, r=4)),
           (255, 255, 255, 30))
    c.paste(radio_emblem(26), 7, 5)
    x = 41
    c.fill(c.text(x, 23.5, PRODUCT, "bold", 16), c.vgrad([(9, (246, 247, 250)), (24, (200, 203, 210))]))
    x += Canvas.text_width(PRODUCT, "bold", 16) + 6
    c.fill(c.text(x, 23, PRODUCT_CN, "bold", 13), amber_paint(c, 11, 24))
    c.fill(c.text(w - 12, 22.5, TAGLINE, "regular", 11, anchor="rs"), (160, 164, 172))
    return c


# The background ---------------------------------------------------------------

TITLE_H = 30
MENU_AREA = (260, 299)
HIDE_AREA = (301, 339)
CLOSE_AREA = (340, 379)
BUTTON_Y = (5, 26)
BOTTOM_Y = 505  # end of the body panel


def background():
    W, H = 390, 584
    stops = [(0, (60, 63, 70)), (TITLE_H - 1, (45, 47, 52)), (TITLE_H, BODY),
             (130, (45, 47, 52)), (320, (42, 44, 48)), (BOTTOM_Y, BODY),
             (BOTTOM_Y + 3, (38, 40, 44)), (H, (29, 30, 34))]

    def colour_at(x, y):
        c = ramp(stops, y)
        if y < TITLE_H - 1:
            # warm light behind the emblem in the title strip
            lights = ((soft_spot(x, y, 22, 14, 95, 30) * 0.16, AMBER),)
        elif y < BOTTOM_Y:
            # the body: a faint warm light where the logo sits and a soft
            # lift in the middle, darker towards the sides
            lights = ((soft_spot(x, y, 330, 60, 200, 150) * 0.04, AMBER),
                      (soft_spot(x, y, W / 2, 110, 420, 330) * 0.02, (255, 255, 255)),
                      ((1 - soft_spot(x, y, W / 2, 260, 290, 420)) * 0.12, (20, 21, 24)))
        else:
            # the bottom strip: light spilling from under the banner
            lights = ((soft_spot(x, y, W / 2, 534, 240, 50) * 0.05, AMBER),)
        for amount, colour in lights:
            c = tuple(a + (b - a) * amount for a, b in zip(c, colour))
        return c

    c = Canvas(W, H, smooth_field(W, H, colour_at))
    # fine brushed lines across the strip
    c.fill(c.union(*[c.rect(0, y, W, y + 1) for y in range(3, TITLE_H - 2, 2)]),
           (255, 255, 255, 5))
    # the body: faint warm light where the logo sits, darker towards the sides
    body = c.rect(0, TITLE_H, W, BOTTOM_Y)
    body_light = Canvas(W, H)
    body_light.glow(330, 72, 150, 120, AMBER, 9)
    body_light.glow(W / 2, 150, 260, 190, (255, 255, 255), 6)
    c.fill(body, body_light.im)
    c.fill(c.rect(0, 0, W, 1), (255, 255, 255, 34))
    c.fill(c.rect(0, 1, W, 2), (255, 255, 255, 10))
    # a hairline under the strip: dark groove with an amber glint in its middle
    c.fill(c.rect(0, TITLE_H - 1, W, TITLE_H), (27, 28, 31))
    c.fill(c.rect(0, TITLE_H - 1, W, TITLE_H),
           c.hgrad([(0, (255, 160, 0, 0)), (W * 0.3, (255, 160, 0, 70)), (W * 0.5, (255, 170, 0, 110)),
                    (W * 0.7, (255, 160, 0, 70)), (W, (255, 160, 0, 0))]))

    # product name
    c.paste(radio_emblem(18), 10, 6)
    x = 35
    c.fill(c.text(x, 20.5, PRODUCT, "bold", 14),
           c.vgrad([(7, (240, 242, 246)), (21, (196, 199, 206))]))
    x += Canvas.text_width(PRODUCT, "bold", 14) + 6
    c.fill(c.text(x, 20, PRODUCT_CN, "regular", 12), (150, 154, 162))

    # title buttons, painted on the picture at their hit areas
    by0, by1 = BUTTON_Y[0], BUTTON_Y[1] + 1
    for (x0, x1), kind in ((MENU_AREA, "menu"), (HIDE_AREA, "hide"), (CLOSE_AREA, "close")):
        x1 += 1
        cx, cy = (x0 + x1) / 2, (by0 + by1) / 2
        key = c.rect(x0 + 2, by0 + 1, x1 - 2, by1 - 1, r=5)
        c.fill(key, c.vgrad([(by0, (255, 255, 255, 14)), (by1, (255, 255, 255, 4))]))
        c.fill(c.cut(key, c.rect(x0 + 2, by0 + 2, x1 - 2, by1 - 1, r=5)), (255, 255, 255, 18))
        paint = c.vgrad([(cy - 5, (222, 225, 230)), (cy + 5, (178, 182, 190))])
        if kind == "menu":
            # a little list with a drop-down arrow
            lines = c.union(c.rect(cx - 7, cy - 4.5, cx + 1, cy - 3),
                            c.rect(cx - 7, cy - 0.75, cx + 1, cy + 0.75),
                            c.rect(cx - 7, cy + 3, cx + 1, cy + 4.5))
            arrow = c.polygon([(cx + 2.6, cy - 1.2), (cx + 8.4, cy - 1.2), (cx + 5.5, cy + 2.4)])
            c.fill(lines, paint)
            c.fill(c.union(arrow, c.line([(cx + 2.6, cy - 1.2), (cx + 8.4, cy - 1.2),
                                          (cx + 5.5, cy + 2.4), (cx + 2.6, cy - 1.2)], 0.6,
                                         caps=False)),
                   amber_paint(c, cy - 2, cy + 3))
        elif kind == "hide":
            c.fill(c.rect(cx - 5.5, cy + 2, cx + 5.5, cy + 4, r=1), paint)
        else:
            d = 4.6
            cross = c.union(c.line([(cx - d, cy - d), (cx + d, cy + d)], 1.9),
                            c.line([(cx - d, cy + d), (cx + d, cy - d)], 1.9))
            c.fill(cross, paint)
    # thin dividers between the title buttons
    for x in (MENU_AREA[0] - 3, HIDE_AREA[0] - 0.5):
        c.fill(c.rect(x, 9, x + 1, 23), c.vgrad([(9, (255, 255, 255, 0)), (16, (255, 255, 255, 22)),
                                               (23, (255, 255, 255, 0))]))

    # bottom strip: a groove under the body and a recess around the banner
    c.fill(c.rect(0, BOTTOM_Y, W, BOTTOM_Y + 1), (28, 29, 32))
    c.fill(c.rect(0, BOTTOM_Y + 1, W, BOTTOM_Y + 2), (255, 255, 255, 16))
    bx0, by0, bw, bh = 12, 516, 364, 36
    recess = c.rect(bx0 - 2, by0 - 2, bx0 + bw + 2, by0 + bh + 2, r=7)
    c.fill(recess, (22, 23, 26))
    c.fill(c.cut(c.rect(bx0 - 2, by0 - 2, bx0 + bw + 2, by0 + bh + 3, r=7), recess),
           (255, 255, 255, 22))
    c.fill(c.rect(bx0 - 1, by0 - 1, bx0 + bw + 1, by0 + bh + 1, r=6), (30, 31, 35))

    # speaker grille under the banner
    grille_y = 568
    holes = []
    lit = []
    count = 23
    for i in range(count):
        x = W / 2 + (i - (count - 1) / 2) * 7
        holes.append(c.ellipse(x, grille_y, 1.6))
        lit.append(c.ellipse(x, grille_y + 0.8, 1.6))
    holes = c.union(*holes)
    fade = c.hgrad([(W / 2 - 85, (0, 0, 0, 0)), (W / 2 - 40, (0, 0, 0, 255)),
                    (W / 2 + 40, (0, 0, 0, 255)), (W / 2 + 85, (0, 0, 0, 0))]).getchannel("A")
    c.fill(c.clip(c.cut(c.union(*lit), holes), fade), (255, 255, 255, 26))
    c.fill(c.clip(holes, fade), (16, 17, 19))
    return c


# ---------------------------------------------------------------------------
# Output


def save_bmp(canvas, background, path):
    canvas.result(background).save(path, format="BMP")


def save_png(picture, path):
    if isinstance(picture, Canvas):
        picture = picture.result()
    picture.save(path, format="PNG", optimize=True)


def build(out_dir):
    app = os.path.join(out_dir, "app")
    qrc = os.path.join(out_dir, "qrc")
    os.makedirs(app, exist_ok=True)
    os.makedirs(qrc, exist_ok=True)
    written = []

    def bmp(name, canvas, bg=BODY):
        path = os.path.join(app, name)
        save_bmp(canvas, bg, path)
        written.append(path)

    def png(name, picture):
        path = os.path.join(qrc, name)
        save_png(picture, path)
        written.append(path)

    bmp("bgd.kor", background())
    bmp("start.kor", face_transport(40, 28, "play", "normal"))
    bmp("stop.kor", face_transport(40, 28, "stop", "normal"))
    bmp("vol1.kor", face_mute(False))
    bmp("vol2.kor", face_mute(True))
    bmp("music.kor", row_icon(False), BODY)
    bmp("music1.kor", row_icon(True), SELECTION)
    logo = default_logo().result(BODY)
    path = os.path.join(app, "default.gif")
    logo.quantize(colors=128, method=Image.MEDIANCUT, dither=Image.NONE).save(path, format="GIF")
    written.append(path)

    for state, suffix in (("normal", ""), ("hover", "_hover")):
        png("previous%s.png" % suffix, face_transport(40, 28, "previous", state))
        png("next%s.png" % suffix, face_transport(40, 28, "next", state))
        png("favourite%s.png" % suffix, face_favourite(state))
        png("search%s.png" % suffix, face_search(state))
        png("back%s.png" % suffix, face_back(state))
    png("banner.png", banner())
    png("volume_frame.png", volume_frame())
    png("logo_strip.png", logo_strip())
    for size in (16, 32, 64, 256):
        png("korvale_%d.png" % size, radio_emblem(size))
    # The desktop's icon theme: the same emblem at the sizes menus and docks ask for.
    for size in (16, 24, 32, 48, 64, 128, 256):
        folder = os.path.join(out_dir, "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "korvale.png")
        save_png(radio_emblem(size), path)
        written.append(path)
    png("tree_root.png", tree_icon("root"))
    png("tree_node.png", tree_icon("node"))
    png("tree_node_selected.png", tree_icon("selected"))

    names = sorted(os.path.basename(p) for p in written if p.startswith(qrc))
    qrc_text = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/skin">']
    qrc_text += ['    <file>%s</file>' % n for n in names]
    qrc_text += ['</qresource>', '</RCC>', '']
    path = os.path.join(qrc, "skin.qrc")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(qrc_text))
    written.append(path)
    return written


# ---------------------------------------------------------------------------
# Preview: the pictures at their places in the window, with stand-ins for the
# controls that the program draws itself.


def preview(out_dir, path):
    app = os.path.join(out_dir, "app")
    qrc = os.path.join(out_dir, "qrc")
    win = Image.open(os.path.join(app, "bgd.kor")).convert("RGBA")
    d = ImageDraw.Draw(win)
    P1 = (0, 30)

    def at(x, y, panel=P1):
        return (x + panel[0], y + panel[1])

    def put(name, x, y, panel=P1, folder=None):
        im = Image.open(os.path.join(folder or qrc, name)).convert("RGBA")
        win.alpha_composite(im, at(x, y, panel))

    d.rectangle((0, 30, 389, 504), fill=BODY)
    # clock, status and station name
    d.text(at(12, 20), "00:12:47", font=font("bold", 26), fill=(255, 170, 0))
    d.text(at(41, 54), "正在播放···", font=font("regular", 12), fill=(192, 192, 192))
    d.text(at(218, 47), "中国之声", font=font("bold", 14), fill=(230, 230, 230), anchor="mm")
    put("default.gif", 300, 12, folder=app)
    put("logo_strip.png", 300, 67)
    put("previous.png", 23, 83)
    put("stop.kor", 77, 83, folder=app)
    put("next_hover.png", 136, 83)
    put("favourite.png", 187, 82)
    put("vol1.kor", 238, 86, folder=app)
    put("volume_frame.png", 264, 93)
    bar = Image.new("RGB", (100, 3))
    for x in range(100):
        on = x < 60
        for y, (a, b) in enumerate((((255, 170, 0), (45, 46, 48)), ((254, 150, 0), (57, 58, 61)),
                                    ((253, 121, 0), (69, 71, 75)))):
            bar.putpixel((x, y), a if on else b)
    win.paste(bar, at(267, 95))
    d.text(at(145, 134), "搜索", font=font("regular", 13), fill=(143, 143, 143), anchor="ra")
    d.rectangle((*at(184, 131), *at(184 + 160, 131 + 17)), fill=(42, 37, 34))
    d.text(at(188, 132), "搜电台", font=font("regular", 12), fill=(192, 192, 192))
    put("search.png", 346, 128)
    # tree
    for i, (caption, icon, depth) in enumerate((("所有电台", "tree_root.png", 0),
                                                ("推荐电台", "tree_node_selected.png", 1),
                                                ("类型分类", "tree_node.png", 1),
                                                ("地区分类", "tree_node.png", 1),
                                                ("我的收藏", "tree_node.png", 1))):
        y = 168 + i * 24
        x = 8 + 4 + depth * 21
        if i == 1:
            d.rectangle((*at(x + 18, y + 2), *at(8 + 139, y + 21)), fill=SELECTION)
        put(icon, x, y + 4)
        d.text(at(x + 21, y + 12), caption, font=font("regular", 13), fill=(200, 200, 200),
               anchor="lm")
    # station grid
    names = ["中国之声", "经济之声", "音乐之声", "北京交通广播", "上海新闻广播", "广东音乐之声",
             "湖南文艺广播", "江苏故事广播", "浙江之声", "天津相声广播"]
    for i, name in enumerate(names):
        y = 160 + i * 30
        if y + 30 > 160 + 315:
            break
        sel = i == 2
        if sel:
            d.rectangle((*at(162, y), *at(162 + 221, y + 28)), fill=SELECTION)
        put("music1.kor" if sel else "music.kor", 162, y, folder=app)
        d.text(at(162 + 34, y + 14), name, font=font("regular", 13), fill=(192, 192, 192),
               anchor="lm")
        d.line((*at(162, y + 29), *at(162 + 221, y + 29)), fill=SEPARATOR)
    put("banner.png", 12, 516, panel=(0, 0))
    # the window's rounded outline
    mask = Image.new("L", (390 * SS, 584 * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, 390 * SS - 1, 584 * SS - 1), radius=12 * SS,
                                           fill=255)
    mask = mask.resize((390, 584), Image.BOX)
    out = Image.new("RGBA", (390 + 40, 584 + 40), (222, 224, 228, 255))
    out.paste(win, (20, 20), mask)
    out.convert("RGB").save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draw Korvale's skin pictures.")
    parser.add_argument("--out", default=os.path.join(here, "..", "resources", "skin"),
                        help="folder that receives app/ and qrc/ (default: resources/skin)")
    parser.add_argument("--preview", help="also write a preview of the whole window to this PNG")
    args = parser.parse_args()
    out = os.path.normpath(args.out)
    for path in build(out):
        print(os.path.relpath(path, out))
    if args.preview:
        preview(out, args.preview)
        print("preview:", args.preview)


if __name__ == "__main__":
    main()
