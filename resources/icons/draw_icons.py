#!/usr/bin/env python3
"""Draws Varnolet's icons and writes them beside this script.

    mainicon.ico  the program's icon: 32x32 and 16x16, and for screens of
                  more dots per inch 64x64, 48x48 and 24x24
    noicon.ico    shown for an entry without an icon of its own: 32x32, and
                  48x48 and 64x64

Standard library only. Every shape is rasterised with 8x8 samples a pixel, so
edges are antialiased and the output is the same byte for byte on every run.
The 32 and 16 pixel images are each drawn on their own pixel grid, so
straight edges land on whole pixels and stay sharp at 16x16. The larger
images are the same drawings at 1.5 and 2 times the size, their straight
edges moved to whole pixels again (outlines to pixel centres where they are
one pixel wide).

    python3 resources/icons/draw_icons.py [--preview DIR]

--preview also writes each image enlarged eight times over a checkerboard as
PNG files in DIR, to look at.
"""

import math
import os
import struct
import sys
import zlib

SAMPLES = 8  # samples a pixel along each axis


# --- shapes: each is a function (x, y) -> bool in pixel units, where pixel
# (i, j) covers [i, i+1) x [j, j+1) and y grows downwards.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        return r_inner * r_inner <= d2 <= r_outer * r_outer
    return inside


def polygon(points):
    """Even-odd fill of a closed polygon."""
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                if x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
        return hit
    return inside


def line(ax, ay, bx, by, width, round_caps=False):
    """A stroke of the given width along a segment; square ends are flush."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    half = width / 2.0

    def inside(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2
        if not round_caps and (t < 0 or t > 1):
            return False
        t = min(max(t, 0.0), 1.0)
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= half * half
    return inside


def intersect(a, b):
    return lambda x, y: a(x, y) and b(x, y)


# --- canvas

def hex_colour(text):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


class Canvas:
    """Straight-alpha RGBA pixels in floats, painted with 'source over'."""

    def __init__(self, size):
        self.size = size
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def coverage(self, shape, i, j):
        n = 0
        for sy in range(SAMPLES):
            y = j + (sy + 0.5) / SAMPLES
            for sx in range(SAMPLES):
                if shape(i + (sx + 0.5) / SAMPLES, y):
                    n += 1
        return n / (SAMPLES * SAMPLES)

    def fill(self, shape, colour, opacity=1.0):
        """colour is '#rrggbb' or a function (x, y) -> (r, g, b) in 0..1."""
        for j in range(self.size):
            for i in range(self.size):
                c = self.coverage(shape, i, j)
                if c == 0:
                    continue
                if callable(colour):
                    sr, sg, sb = colour(i + 0.5, j + 0.5)
                else:
                    sr, sg, sb = hex_colour(colour)
                sa = c * opacity
                dr, dg, db, da = self.px[j][i]
                oa = sa + da * (1 - sa)
                if oa == 0:
                    continue
                mix = lambda s, d: (s * sa + d * da * (1 - sa)) / oa
                self.px[j][i] = (mix(sr, dr), mix(sg, dg), mix(sb, db), oa)

    def bgra_bytes(self):
        """Bottom-up rows of BGRA bytes, as an icon's bitmap stores them."""
        out = bytearray()
        for row in reversed(self.px):
            for r, g, b, a in row:
                a8 = round(a * 255)
                if a8 == 0:
                    out += b'\0\0\0\0'
                else:
                    out += bytes((round(b * 255), round(g * 255), round(r * 255), a8))
        return bytes(out)

    def and_mask(self):
        """Bottom-up 1-bit mask, rows padded to 4 bytes; 1 = transparent."""
        stride = ((self.size + 31) // 32) * 4
        out = bytearray()
        for row in reversed(self.px):
            bits = bytearray(stride)
            for i, (_, _, _, a) in enumerate(row):
                if round(a * 255) == 0:
                    bits[i // 8] |= 0x80 >> (i % 8)
            out += bits
        return bytes(out)


def vertical_gradient(top, bottom, y0, y1):
    a, b = hex_colour(top), hex_colour(bottom)

    def colour(_x, y):
        t = min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
    return colour


# --- ICO writer

def write_ico(path, canvases):
    header = struct.pack('<HHH', 0, 1, len(canvases))
    images = []
    for cv in canvases:
        xor, mask = cv.bgra_bytes(), cv.and_mask()
        info = struct.pack('<IiiHHIIiiII', 40, cv.size, cv.size * 2, 1, 32, 0,
                           len(xor) + len(mask), 0, 0, 0, 0)
        images.append(info + xor + mask)
    offset = len(header) + 16 * len(canvases)
    entries = b''
    for cv, data in zip(canvases, images):
        entries += struct.pack('<BBBBHHII', cv.size % 256, cv.size % 256, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(header + entries + b''.join(images))


# --- PNG preview (enlarged, over a checkerboard so transparency shows)

def write_preview_png(path, cv, scale=8):
    size = cv.size * scale
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter: none
        for x in range(size):
            r, g, b, a = cv.px[y // scale][x // scale]
            check = 0.80 if ((x // 8) + (y // 8)) % 2 else 0.95
            for c in (r, g, b):
                raw.append(round((c * a + check * (1 - a)) * 255))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = (b'\x89PNG\r\n\x1a\n'
           + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
           + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(png)


# --- the drawings

BLUE_DARK = '#1f4e8c'
BLUE = '#3a78c9'
BULLETS = ('#2e9e46', '#e08a1e', '#3a78c9')
LINE_GREY = '#7a8699'
RED = '#d42020'
RED_DARK = '#a01414'


def edge(v, k):
    """A straight edge of the design at v, k times as large, on a whole pixel."""
    return math.floor(v * k + 0.5)


def draw_main_32(k=1):
    """The 32 pixel design, k times as large."""
    e = lambda v: edge(v, k)
    cv = Canvas(int(32 * k))
    # Soft shadow under the panel.
    cv.fill(rounded_rect(e(3), e(4), e(28), e(29), 3 * k), '#000000', 0.18)
    # The panel: a list window with a title bar.
    cv.fill(rounded_rect(e(2), e(2), e(27), e(28), 3 * k), BLUE_DARK)
    cv.fill(rounded_rect(e(3), e(3), e(26), e(27), 2 * k), vertical_gradient('#ffffff', '#e6ecf5', 8 * k, 27 * k))
    cv.fill(intersect(rounded_rect(e(3), e(3), e(26), e(27), 2 * k), rect(e(3), e(3), e(26), e(8))),
            vertical_gradient('#5b93dc', BLUE, 3 * k, 8 * k))
    cv.fill(rect(e(3), e(8), e(26), e(9)), BLUE_DARK, 0.55)
    # Three rows: a coloured square and a line of text each.
    for i, y in enumerate((11, 16, 21)):
        cv.fill(rect(e(6), e(y), e(9), e(y + 3)), BULLETS[i])
        cv.fill(rect(e(11), e(y), e(23 - 3 * i), e(y + 1)), LINE_GREY)
        cv.fill(rect(e(11), e(y + 2), e(19 - i), e(y + 3)), LINE_GREY, 0.55)
    # A badge with an arrow leaving the box, bottom right.
    cv.fill(circle(24.5 * k, 24.5 * k, 7 * k), '#ffffff')
    cv.fill(circle(24.5 * k, 24.5 * k, 6 * k), vertical_gradient('#f0a040', '#d0641a', 18.5 * k, 30.5 * k))
    arrow = polygon([(x * k, y * k) for x, y in
                     [(20.5, 23.5), (24.5, 23.5), (24.5, 20.5), (28.5, 24.5),
                      (24.5, 28.5), (24.5, 25.5), (20.5, 25.5)]])
    cv.fill(arrow, '#ffffff')
    return cv


def draw_main_16(k=1):
    """The 16 pixel design, k times as large."""
    e = lambda v: edge(v, k)
    cv = Canvas(round(16 * k))
    cv.fill(rounded_rect(e(1), e(1), e(14), e(14), 1.5 * k), BLUE_DARK)
    cv.fill(rounded_rect(e(2), e(2), e(13), e(13), 0.8 * k), vertical_gradient('#ffffff', '#e6ecf5', 4 * k, 13 * k))
    cv.fill(rect(e(2), e(2), e(13), e(4)), BLUE)
    for i, y in enumerate((6, 9)):
        cv.fill(rect(e(3), e(y), e(5), e(y + 2)), BULLETS[i])
        cv.fill(rect(e(6), e(y), e(11 - i), e(y + 1)), LINE_GREY)
    cv.fill(circle(11.5 * k, 11.5 * k, 4.4 * k), '#ffffff')
    cv.fill(circle(11.5 * k, 11.5 * k, 3.7 * k), '#e07a28')
    # The arrow pixel by pixel: a shaft on row 11 and a head of 5, 3 and 1.
    for x0, y0, x1, y1 in ((8, 11, 11, 12), (11, 9, 12, 14), (12, 10, 13, 13), (13, 11, 14, 12)):
        cv.fill(rect(e(x0), e(y0), e(x1), e(y1)), '#ffffff')
    return cv


def draw_noicon_32(k=1):
    """The 32 pixel design, k times as large."""
    # The outline is as many whole pixels wide as fit, on pixel centres when
    # that is odd and on pixel edges when even.
    width = math.floor(k)
    o = lambda v: math.floor(v * k) + (0.5 if width % 2 else 0.0)
    cv = Canvas(int(32 * k))
    # The page, its folded corner, and a thin grey outline along pixel centres.
    page = [(o(5.5), o(1.5)), (o(20.5), o(1.5)), (o(26.5), o(7.5)), (o(26.5), o(30.5)), (o(5.5), o(30.5))]
    cv.fill(polygon(page), '#ffffff')
    fold = [(o(20.5), o(1.5)), (o(20.5), o(7.5)), (o(26.5), o(7.5))]
    cv.fill(polygon(fold), vertical_gradient('#f0f0f0', '#bcbcbc', o(1.5), o(7.5)))
    for (ax, ay), (bx, by) in zip(page, page[1:] + page[:1]):
        cv.fill(line(ax, ay, bx, by, width, round_caps=True), '#808080')
    cv.fill(line(o(20.5), o(1.5), o(20.5), o(7.5), width, round_caps=True), '#808080')
    cv.fill(line(o(20.5), o(7.5), o(26.5), o(7.5), width, round_caps=True), '#808080')
    # The prohibition sign: a red ring and a bar from top left to bottom right.
    cx, cy, r_out, r_in = 16.0 * k, 17.0 * k, 11.5 * k, 8.3 * k
    cv.fill(ring(cx, cy, r_out, r_in), RED)
    d = r_in / math.sqrt(2) + 0.6 * k
    cv.fill(intersect(line(cx - d, cy - d, cx + d, cy + d, 3.2 * k),
                      circle(cx, cy, (r_out + r_in) / 2)), RED)
    # A darker rim outside the ring keeps the sign apart from the page.
    cv.fill(ring(cx, cy, r_out + 0.4 * k, r_out - 0.2 * k), RED_DARK, 0.8)
    return cv


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    preview_dir = None
    if len(argv) == 3 and argv[1] == '--preview':
        preview_dir = argv[2]
    elif len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2

    main = [draw_main_32(), draw_main_16(), draw_main_32(2), draw_main_32(1.5), draw_main_16(1.5)]
    noicon = [draw_noicon_32(), draw_noicon_32(1.5), draw_noicon_32(2)]
    write_ico(os.path.join(here, 'mainicon.ico'), main)
    write_ico(os.path.join(here, 'noicon.ico'), noicon)
    print('wrote', os.path.join(here, 'mainicon.ico'))
    print('wrote', os.path.join(here, 'noicon.ico'))

    if preview_dir:
        os.makedirs(preview_dir, exist_ok=True)
        images = [('mainicon-%d' % cv.size, cv) for cv in main] + [('noicon-%d' % cv.size, cv) for cv in noicon]
        for name, cv in images:
            path = os.path.join(preview_dir, name + '.png')
            write_preview_png(path, cv, max(1, 256 // cv.size))
            print('wrote', path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
