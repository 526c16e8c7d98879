#!/usr/bin/env python3
"""Draws the program's pictures. Only the standard library is needed.

- icons/window_icon.png: the main window's icon, a floppy disk, 32 x 32 in 16 colours;
- bitmaps/logo.png: the logo in the main dialog, 125 x 42 in a 256-colour palette;
- icons/desktop/pavek.svg and pavek-N.png (N = 16, 32, 48, 128, 256): the same disk for the
  desktop's menus, drawn from one set of shapes as a scalable picture and as smooth RGBA PNGs.

Run from anywhere: python3 resources/draw_images.py [OUTPUT_FOLDER]
(the folder defaults to resources/; scripts/check-install.sh draws into a scratch folder and
compares, so the committed pictures never drift from this script).
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = HERE
DESKTOP_SIZES = (16, 32, 48, 128, 256)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, palette, pixels, bit_depth, transparent=None):
    """pixels: list of rows, each a list of palette indexes; transparent: an index or None."""

    raw = bytearray()
    per_byte = 8 // bit_depth
    for row in pixels:
        raw.append(0)
        if bit_depth == 8:
            raw.extend(row)
        else:
            for i in range(0, width, per_byte):
                byte = 0
                for j in range(per_byte):
                    value = row[i + j] if i + j < width else 0
                    byte = (byte << bit_depth) | value
                raw.append(byte)
    header = struct.pack(">IIBBBBB", width, height, bit_depth, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    trns = b""
    if transparent is not None:
        trns = chunk(b"tRNS", bytes([255] * transparent + [0]))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", plte) + trns +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


# The sixteen colours of the classic VGA palette.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, DARK_BLUE, LIGHT_GREY, GREY, BLUE, WHITE = 0, 4, 7, 8, 12, 15
BACKGROUND = 13  # magenta, made transparent


def fill(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def draw_icon():
    size = 32
    img = [[BACKGROUND] * size for _ in range(size)]
    # Body of a 3.5-inch disk with a cut corner at the top right.
    fill(img, 2, 2, 29, 29, DARK_BLUE)
    for i in range(4):
        for j in range(4 - i):
            img[2 + i][29 - j] = BACKGROUND
    # Outline.
    for x in range(2, 26):
        img[2][x] = BLACK
    for y in range(2, 30):
        img[y][2] = BLACK
        img[y][29] = BLACK if y >= 6 else img[y][29]
    for x in range(2, 30):
        img[29][x] = BLACK
    for i in range(4):
        img[2 + i][26 + i] = BLACK
    # Metal shutter with its window.
    fill(img, 8, 3, 23, 11, LIGHT_GREY)
    fill(img, 8, 3, 23, 3, WHITE)
    fill(img, 17, 5, 20, 10, DARK_BLUE)
    for y in range(3, 12):
        img[y][24] = GREY
    for x in range(8, 25):
        img[12][x] = GREY
    # Paper label with a few lines of writing.
    fill(img, 6, 16, 25, 28, WHITE)
    for y in (19, 22, 25):
        fill(img, 8, y, 23, y, BLUE)
    for x in range(6, 26):
        img[16][x] = GREY
    # Write-protect hole and a hub mark.
    fill(img, 4, 25, 5, 27, BLACK)
    write_png(os.path.join(OUT, "icons", "window_icon.png"), size, size, VGA, img, 4, BACKGROUND)


# 5 x 7 capitals for the logo text.
GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
}


def draw_logo():
    width, height = 125, 42
    # Palette: 0..63 a blue ramp for the background, 64 white, 65 dark shadow, 66 yellow.
    palette = [(20 + i, 40 + i * 2, 90 + i * 2) for i in range(64)]
    palette += [(255, 255, 255), (10, 10, 40), (250, 210, 60)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    img = [[min(63, (x + y * 2) * 63 // (width + height * 2))
            for x in range(width)] for y in range(height)]
    scale = 4
    text = "PAVEK"
    text_width = (len(text) * 6 - 1) * scale
    left = (width - text_width) // 2
    top = 3
    for n, letter in enumerate(text):
        glyph = GLYPHS[letter]
        for gy, line in enumerate(glyph):
            for gx, cell in enumerate(line):
                if cell != "#":
                    continue
                x0 = left + (n * 6 + gx) * scale
                y0 = top + gy * scale
                fill(img, x0 + 1, y0 + 1, x0 + scale, y0 + scale, 65)  # shadow
                fill(img, x0, y0, x0 + scale - 1, y0 + scale - 1, 64)
    # A yellow stripe under the name, the colour of a disk label's edge.
    fill(img, left, 34, left + text_width - 1, 36, 66)
    fill(img, 1, 0, width - 1, 0, 64)
    fill(img, 0, 0, 0, height - 1, 64)
    fill(img, 0, height - 1, width - 1, height - 1, 65)
    fill(img, width - 1, 1, width - 1, height - 1, 65)
    write_png(os.path.join(OUT, "bitmaps", "logo.png"), width, height, palette, img, 8)


def write_png_rgba(path, size, pixels):
    """pixels: size x size rows of (r, g, b, a) tuples, 8 bits each."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw.extend(rgba)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# The desktop icon: the window icon's disk as shapes on a 32 x 32 grid, painted in order.
DESKTOP_SHAPES = [
    ((0, 0, 0), [(2, 2), (26, 2), (30, 6), (30, 30), (2, 30)]),               # outline
    ((0, 0, 128), [(3, 3), (25.6, 3), (29, 6.4), (29, 29), (3, 29)]),         # body
    ((192, 192, 192), rect(8, 3, 24, 12)),                                    # shutter
    ((255, 255, 255), rect(8, 3, 24, 4)),
    ((0, 0, 128), rect(17, 5, 21, 11)),                                       # its window
    ((128, 128, 128), rect(24, 3, 25, 13)),
    ((128, 128, 128), rect(8, 12, 25, 13)),
    ((255, 255, 255), rect(6, 16, 26, 29)),                                   # label
    ((128, 128, 128), rect(6, 16, 26, 17)),
    ((0, 0, 255), rect(8, 19, 24, 20)),
    ((0, 0, 255), rect(8, 22, 24, 23)),
    ((0, 0, 255), rect(8, 25, 24, 26)),
    ((0, 0, 0), rect(4, 25, 6, 28)),                                          # write protect
]


def coverage(size, polygon, subrows=8):
    """Fraction of each pixel inside polygon (on the 32 grid, drawn at size px): exact along x,
    sampled on subrows along y."""
    scale = size / 32.0
    points = [(x * scale, y * scale) for x, y in polygon]
    cover = {}
    top = max(0, int(math.floor(min(y for _, y in points))))
    bottom = min(size, int(math.ceil(max(y for _, y in points))))
    for py in range(top, bottom):
        for k in range(subrows):
            y = py + (k + 0.5) / subrows
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for left, right in zip(xs[0::2], xs[1::2]):
                left, right = max(0.0, left), min(float(size), right)
                for px in range(int(math.floor(left)), int(math.ceil(right))):
                    part = min(right, px + 1) - max(left, px)
                    if part > 0:
                        cover[(px, py)] = cover.get((px, py), 0.0) + part / subrows
    return cover


def draw_desktop_png(size, path):
    canvas = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    for colour, polygon in DESKTOP_SHAPES:
        for (px, py), alpha in coverage(size, polygon).items():
            alpha = min(1.0, alpha)
            cell = canvas[py][px]
            # "Over" with premultiplied colour.
            for i in range(3):
                cell[i] = colour[i] / 255.0 * alpha + cell[i] * (1.0 - alpha)
            cell[3] = alpha + cell[3] * (1.0 - alpha)
    rows = []
    for row in canvas:
        out = []
        for r, g, b, a in row:
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(int(round(min(1.0, c / a) * 255)) for c in (r, g, b)) +
                           (int(round(a * 255)),))
        rows.append(out)
    write_png_rgba(path, size, rows)


def draw_desktop_svg(path):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
             'viewBox="0 0 32 32">']
    for colour, polygon in DESKTOP_SHAPES:
        points = " ".join("%g,%g" % p for p in polygon)
        lines.append('  <polygon points="%s" fill="#%02x%02x%02x"/>' % ((points,) + colour))
    lines.append("</svg>")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) > 1:
        OUT = os.path.abspath(sys.argv[1])
    desktop = os.path.join(OUT, "icons", "desktop")
    for folder in (os.path.join(OUT, "icons"), os.path.join(OUT, "bitmaps"), desktop):
        os.makedirs(folder, exist_ok=True)
    draw_icon()
    draw_logo()
    draw_desktop_svg(os.path.join(desktop, "pavek.svg"))
    for size in DESKTOP_SIZES:
        draw_desktop_png(size, os.path.join(desktop, "pavek-%d.png" % size))
