#!/usr/bin/env python3
"""Draws the about banner (about.bmp, 280 x 120, 24-bit, and about-2x.bmp,
the same at 560 x 240 for screens of 144 dpi and more) and the warning sign of
the settings dialog (warning.ico, 16 x 16, 24 x 24 and 32 x 32, 32-bit with
alpha). Standard library only; the output is the same on every run."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 letters for the banner's title.
GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "t": ["00100", "00100", "01110", "00100", "00100", "00101", "00010"],
}


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def banner(k, name):
    """The banner at k times 280 x 120: every length of the design times k."""
    width, height = 280 * k, 120 * k
    top, bottom = (28, 74, 140), (96, 160, 220)
    pixels = [[mix(top, bottom, y / (height - 1)) for _ in range(width)] for y in range(height)]
    # Soft rings in the right half.
    for y in range(height):
        for x in range(width):
            d = math.hypot(x - 230 * k, y - 20 * k)
            if 40 * k < d < 46 * k or 70 * k < d < 74 * k:
                pixels[y][x] = mix(pixels[y][x], (255, 255, 255), 0.18)
    # A small list window, like the program icon.
    for y in range(22 * k, 78 * k):
        for x in range(20 * k, 76 * k):
            edge = x < 21 * k or x >= 75 * k or y < 23 * k or y >= 77 * k
            pixels[y][x] = (40, 40, 60) if edge else (250, 250, 250)
    for y in range(23 * k, 31 * k):
        for x in range(21 * k, 75 * k):
            pixels[y][x] = (40, 100, 190)
    for row, colour in enumerate([(60, 60, 60), (153, 0, 0), (60, 60, 60), (60, 60, 60)]):
        y0 = (38 + row * 9) * k
        for y in range(y0, y0 + 3 * k):
            for x in range(26 * k, (68 - (row % 2) * 12) * k):
                pixels[y][x] = colour
    # The title, letters of 5 x 7 cells of 3 pixels.
    x0, y0, cell = 96 * k, 38 * k, 3 * k
    for letter in "Varnolet":
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for y in range(y0 + gy * cell, y0 + gy * cell + cell):
                        for x in range(x0 + gx * cell, x0 + gx * cell + cell):
                            pixels[y][x] = (255, 255, 255)
        x0 += 6 * cell
    # A light strip at the bottom for the version line.
    for y in range(102 * k, height):
        for x in range(width):
            pixels[y][x] = (236, 240, 246)
    rows = b""
    for y in range(height - 1, -1, -1):  # bottom-up
        line = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in pixels[y])
        rows += line + b"\0" * ((4 - len(line) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835 * k, 2835 * k, 0, 0)
    data = b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def warning_image(size):
    """The sign on size x size pixels; the design is 16 x 16."""
    k, samples = size / 16, 4
    pixels = []
    for y in range(size):
        for x in range(size):
            cover = border = mark = 0
            for sy in range(samples):
                for sx in range(samples):
                    # The sample in the design's units.
                    px, py = (x + (sx + 0.5) / samples) / k, (y + (sy + 0.5) / samples) / k
                    # Triangle with its apex at the top.
                    inside = py >= 1 and py <= 15 and abs(px - 8) <= (py - 1) * 7.5 / 14
                    if inside:
                        cover += 1
                        if py > 13.8 or abs(px - 8) > (py - 1) * 7.5 / 14 - 1.2:
                            border += 1
                        if (abs(px - 8) < 1.0 and 5 <= py <= 10.5) or (math.hypot(px - 8, py - 12.5) < 1.0):
                            mark += 1
            n = samples * samples
            if cover == 0:
                pixels.append((0, 0, 0, 0))
                continue
            colour = (255, 204, 0)
            colour = mix(colour, (140, 90, 0), border / cover)
            colour = mix(colour, (0, 0, 0), mark / cover)
            pixels.append((colour[0], colour[1], colour[2], round(255 * cover / n)))
    xor = b""
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            xor += struct.pack("BBBB", b, g, r, a)
    # 32-bit rows of the AND mask (alpha decides), padded to 4 bytes.
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def warning_icon(sizes):
    images = [warning_image(size) for size in sizes]
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data = struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images)
    with open(os.path.join(HERE, "warning.ico"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    banner(1, "about.bmp")
    banner(2, "about-2x.bmp")
    warning_icon([16, 24, 32])
