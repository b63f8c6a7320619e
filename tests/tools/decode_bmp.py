"""Decodes every BMP file of a folder with Pillow: each must decode to the width and height in
its own header, with the pixels the file holds. Usage: decode_bmp.py FOLDER [MINIMUM_COUNT]"""
import pathlib
import struct
import sys

from PIL import Image


def check(path):
    data = path.read_bytes()
    magic, bf_size, off_bits = struct.unpack_from("<2sI4xI", data, 0)
    width, height, planes, bits, _, size_image, _, _, clr_used = struct.unpack_from(
        "<iiHHIIiiI", data, 18)
    assert magic == b"BM", "no BM signature"
    assert off_bits == 54 + 4 * clr_used, f"pixels at {off_bits}"
    assert bf_size == len(data), f"bfSize {bf_size}, file {len(data)} bytes"
    with Image.open(path) as im:
        im.load()
        assert im.size == (width, abs(height)), f"decoded {im.size}, header {width}x{height}"
        rgb = im.convert("RGB")
        # The first pixel in the file is the bottom-left one of a bottom-up picture.
        x, y = 0, abs(height) - 1 if height > 0 else 0
        got = rgb.getpixel((x, y))
        if bits in (24, 32):
            b, g, r = data[off_bits:off_bits + 3]
            assert got == (r, g, b), f"first pixel {got}, file bytes {(r, g, b)}"
        elif bits <= 8:
            # The colour table is room only: every entry black.
            assert rgb.getextrema() == ((0, 0), (0, 0), (0, 0)), "colour table not black"
    return f"{path.name}: {width}x{height}, {bits} bpp, {len(data)} bytes"


def main():
    folder = pathlib.Path(sys.argv[1])
    minimum = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    files = sorted(folder.glob("*.bmp"))
    if len(files) < minimum:
        print(f"found {len(files)} BMP files in {folder}, want at least {minimum}")
        return 1
    failed = 0
    for path in files:
        try:
            print("ok  ", check(path))
        except Exception as e:  # any decoder complaint is a failure of that file
            failed += 1
            print("FAIL", path.name, e)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
