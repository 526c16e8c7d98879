#!/usr/bin/env python3
"""Draws the program's pictures as palette PNGs: icon 1001 (a floppy disk, 32 x 32, 16 colours)
and the logo bitmap 1122 (125 x 42, 256-colour palette). Only the standard library is needed.

Run from anywhere: python3 resources/draw_images.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, palette, pixels, bit_depth, transparent=None):
    """pixels: list of rows, each a list of palette indexes; transparent: an index or None."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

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
    write_png(os.path.join(HERE, "icons", "1001.png"), size, size, VGA, img, 4, BACKGROUND)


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
    write_png(os.path.join(HERE, "bitmaps", "1122.png"), width, height, palette, img, 8)


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "bitmaps"), exist_ok=True)
    draw_icon()
    draw_logo()
