#!/usr/bin/python3
"""icon_sheet.py FOLDER PICTURE: puts the BMP files of FOLDER ("NN LABEL.bmp", in that order)
side by side, each enlarged eight times over a light grey, with its label below, into one PNG;
says which icons are byte for byte the same."""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

folder, picture = sys.argv[1:3]
names = sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))
scale, pad, label_h = 8, 16, 20
icons = [(n[3:-4], Image.open(os.path.join(folder, n)).convert("RGBA")) for n in names]
cell = max(max(i.width, i.height) for _, i in icons) * scale
sheet = Image.new("RGB", (pad + len(icons) * (cell + pad), pad + cell + label_h + pad), (235, 235, 235))
draw = ImageDraw.Draw(sheet)
font = ImageFont.load_default()
for k, (label, icon) in enumerate(icons):
    big = icon.resize((icon.width * scale, icon.height * scale), Image.NEAREST)
    x = pad + k * (cell + pad)
    sheet.paste(big, (x, pad), big)
    width = draw.textlength(label, font=font)
    draw.text((x + (cell - width) / 2, pad + cell + 4), label, fill=(0, 0, 0), font=font)
sheet.save(picture)

groups = {}
for n in names:
    with open(os.path.join(folder, n), "rb") as f:
        groups.setdefault(f.read(), []).append(n[3:-4])
for labels in groups.values():
    if len(labels) > 1:
        print(f"  the same icon, byte for byte: {', '.join(labels)}")
print(f"  {len(groups)} different icons among {len(names)} types")
