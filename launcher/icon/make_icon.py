#!/usr/bin/python3
"""Writes the launcher's application icon: one 32x32 image, 32 bits per pixel with alpha, and
its 1-bit mask. A white "start" triangle on a rounded green tile. Pure integer arithmetic, so
the file comes out byte for byte the same on every run.

usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SIZE = 32
SAMPLES = 4  # per axis, for smooth edges
RADIUS = 7  # of the tile's corners, in pixels
MARGIN = 1
TILE_TOP = (0x3C, 0xB3, 0x71)  # RGB at the top of the tile
TILE_BOTTOM = (0x1E, 0x7A, 0x4A)  # RGB at its bottom
MARK = (0xFF, 0xFF, 0xFF)
# The triangle, in pixel units scaled by SAMPLES: left edge, top, bottom, tip.
TRI_LEFT, TRI_TOP, TRI_BOTTOM, TRI_TIP = 11 * SAMPLES, 8 * SAMPLES, 24 * SAMPLES, 23 * SAMPLES


def inside_tile(x, y):
    """x, y in sample units at the sample's centre doubled (odd numbers)."""
    lo, hi = 2 * MARGIN * SAMPLES, 2 * (SIZE - MARGIN) * SAMPLES
    r = 2 * RADIUS * SAMPLES
    if not (lo <= x < hi and lo <= y < hi):
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_mark(x, y):
    left, top, bottom, tip = 2 * TRI_LEFT, 2 * TRI_TOP, 2 * TRI_BOTTOM, 2 * TRI_TIP
    if x < left or x > tip:
        return False
    mid = (top + bottom) // 2
    # The half height of the triangle shrinks linearly from the left edge to the tip.
    half = (bottom - top) // 2
    return abs(y - mid) * (tip - left) <= half * (tip - x)


def pixel(px, py):
    tile = mark = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = 2 * (px * SAMPLES + sx) + 1
            y = 2 * (py * SAMPLES + sy) + 1
            if inside_tile(x, y):
                tile += 1
                mark += inside_mark(x, y)
    n = SAMPLES * SAMPLES
    if tile == 0:
        return (0, 0, 0, 0)
    base = tuple(t + (b - t) * py // (SIZE - 1) for t, b in zip(TILE_TOP, TILE_BOTTOM))
    rgb = tuple((c * (tile - mark) + m * mark) // tile for c, m in zip(base, MARK))
    return rgb + (255 * tile // n,)


def icon_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        bits = 0
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
            bits = bits << 1 | (a == 0)
        mask += struct.pack(">I", bits)  # 32 pixels, one padded row of 4 bytes
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + bytes(colour) + bytes(mask)
    assert len(image) == 4264
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "wb") as f:
        f.write(icon_bytes())


if __name__ == "__main__":
    main()
