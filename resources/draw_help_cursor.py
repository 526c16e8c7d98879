#!/usr/bin/env python3
"""Draws the pointer of context-help mode: an arrow with a large question mark beside it,
32 x 32 pixels, black and white on a transparent ground, hot spot at the top-left corner.
Writes resources/cursors/help_mode.png; only the standard library is needed.

Run from anywhere: python3 resources/draw_help_cursor.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32

# '#' black, 'o' white, '.' transparent. The arrow's tip is the hot spot (0, 0).
ARROW = [
    "#...........",
    "##..........",
    "#o#.........",
    "#oo#........",
    "#ooo#.......",
    "#oooo#......",
    "#ooooo#.....",
    "#oooooo#....",
    "#ooooooo#...",
    "#oooooooo#..",
    "#ooooo#####.",
    "#oo#oo#.....",
    "#o#.#oo#....",
    "##..#oo#....",
    "#....#oo#...",
    ".....#oo#...",
    "......##....",
]

QUESTION_MARK = [
    "...oooooooo...",
    "..o########o..",
    ".o##########o.",
    "o####oooo####o",
    "o###o....o###o",
    "ooooo....o###o",
    ".........o###o",
    "........o####o",
    ".......o####o.",
    "......o####o..",
    ".....o####o...",
    ".....o###o....",
    ".....o###o....",
    ".....o###o....",
    ".....ooooo....",
    "..............",
    ".....ooooo....",
    ".....o###o....",
    ".....o###o....",
    ".....o###o....",
    ".....ooooo....",
]
QUESTION_AT = (16, 6)  # left, top


def picture():
    grid = [["." for _ in range(SIZE)] for _ in range(SIZE)]

    def paste(rows, left, top):
        for y, row in enumerate(rows):
            for x, mark in enumerate(row):
                if mark != ".":
                    grid[top + y][left + x] = mark

    paste(ARROW, 0, 0)
    paste(QUESTION_MARK, *QUESTION_AT)
    return grid


def write_png(path, grid):
    """A 2-bit palette PNG: 0 transparent, 1 black, 2 white."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    index = {".": 0, "#": 1, "o": 2}
    raw = bytearray()
    for row in grid:
        raw.append(0)
        for i in range(0, SIZE, 4):
            byte = 0
            for mark in row[i:i + 4]:
                byte = (byte << 2) | index[mark]
            raw.append(byte)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 2, 3, 0, 0, 0)
    palette = bytes([0, 0, 0, 0, 0, 0, 255, 255, 255])
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", bytes([0])) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def main():
    folder = os.path.join(HERE, "cursors")
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "help_mode.png"), picture())


if __name__ == "__main__":
    main()
