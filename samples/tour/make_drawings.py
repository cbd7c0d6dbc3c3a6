#!/usr/bin/python3
"""Writes the raster and vector pictures of the engine tour that Pillow and hand-written records
make: badge.png (a disc on a transparent ground), palette.gif (16 colours of a
palette), chart.eps (a pie chart in the Illustrator operators the engine draws) and bars.wmf (a
bar chart in a placeable Windows metafile). Usage: make_drawings.py <folder>"""
import math
import struct
import sys

from PIL import Image, ImageDraw


def badge(path):
    """A palette image whose first entry is transparent (a tRNS chunk): the engine keys it out,
    as it reads PNG transparency; a shaded disc with a white cross stands on it."""
    size = 160
    shades = 200
    palette = [0, 0, 0] + [v for k in range(shades) for v in
                           (30 + 90 * k // shades, 110, 200 - 80 * k // shades)] + [255, 255, 255]
    image = Image.new("P", (size, size), 0)
    image.putpalette(palette)
    pixels = image.load()
    c = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c) / c
            if d <= 1:
                pixels[x, y] = 1 + min(shades - 1, int(d * shades))
    draw = ImageDraw.Draw(image)
    draw.rectangle((62, 30, 98, 130), fill=shades + 1)
    draw.rectangle((30, 62, 130, 98), fill=shades + 1)
    image.save(path, transparency=0)


def palette_gif(path):
    colours = [(int(127 + 127 * math.cos(k / 16 * 2 * math.pi)),
                int(127 + 127 * math.cos(k / 16 * 2 * math.pi + 2.1)),
                int(127 + 127 * math.cos(k / 16 * 2 * math.pi + 4.2))) for k in range(16)]
    image = Image.new("P", (160, 120))
    image.putpalette([v for c in colours for v in c])
    draw = ImageDraw.Draw(image)
    for k in range(16):
        draw.rectangle((k * 10, 0, k * 10 + 9, 119), fill=k)
    for r, k in ((50, 3), (35, 8), (20, 13)):
        draw.ellipse((80 - r, 60 - r, 80 + r, 60 + r), fill=k)
    image.save(path)


def pie_eps(path):
    """Shares of a payslip's gross pay as pie slices, each a filled path of lines and arcs drawn
    as Bezier curves (four per right angle at most)."""
    shares = [("0.12 0.34 0.6 Xa", 0.62), ("0.94 0.77 0.25 Xa", 0.2),
              ("0.75 0.22 0.17 Xa", 0.1), ("0.2 0.6 0.35 Xa", 0.08)]
    cx, cy, r = 100, 100, 90
    body = []
    start = 90.0
    for colour, share in shares:
        sweep = share * 360
        body += [colour, f"{cx} {cy} m"]
        steps = max(1, math.ceil(sweep / 45))
        a0 = math.radians(start)
        body.append(f"{cx + r * math.cos(a0):.2f} {cy + r * math.sin(a0):.2f} l")
        for s in range(steps):
            a1 = math.radians(start - sweep * (s + 1) / steps)
            k = 4 / 3 * math.tan((a1 - a0) / 4)
            p1 = (cx + r * (math.cos(a0) - k * math.sin(a0)), cy + r * (math.sin(a0) + k * math.cos(a0)))
            p2 = (cx + r * (math.cos(a1) + k * math.sin(a1)), cy + r * (math.sin(a1) - k * math.cos(a1)))
            p3 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
            body.append(" ".join(f"{v:.2f}" for v in (*p1, *p2, *p3)) + " c")
            a0 = a1
        body.append("f")
        start -= sweep
    body += ["1 G", "2 w", f"{cx} {cy - r} m", f"{cx} {cy + r} l", "S"]
    prolog = ("/m {moveto} bind def /l {lineto} bind def /c {curveto} bind def\n"
              "/Xa {setrgbcolor} bind def /G {setgray} bind def /w {setlinewidth} bind def\n"
              "/f {eofill} bind def /S {stroke} bind def\n")
    text = ("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: make_drawings.py\n%%BoundingBox: 0 0 200 200\n"
            "%%EndComments\n%%BeginProlog\n" + prolog + "%%EndProlog\n" + "\n".join(body) +
            "\nshowpage\n%%EOF\n")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)


def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + b"".join(
        struct.pack("<H", w & 0xFFFF) for w in words)


def bars_wmf(path):
    """Five bars on a base line in a 1000 x 600 window; y grows downwards as in the metafile."""
    records = wmf_record(0x020B, 0, 0) + wmf_record(0x020C, 600, 1000)
    records += wmf_record(0x02FA, 0, 8, 0, 0x2020, 0x20) + wmf_record(0x012D, 0)  # pen 0
    colours = [(0x1f, 0x4e, 0x79), (0x2e, 0x86, 0xc1), (0xf4, 0xd0, 0x3f), (0xe6, 0x7e, 0x22),
               (0xc0, 0x39, 0x2b)]
    heights = [220, 340, 460, 300, 520]
    for i, ((r, g, b), h) in enumerate(zip(colours, heights)):
        records += wmf_record(0x02FC, 0, r | g << 8, b, 0) + wmf_record(0x012D, 1)
        x = 60 + i * 185
        records += wmf_record(0x0324, 4, x, 560, x + 140, 560, x + 140, 560 - h, x, 560 - h)
        records += wmf_record(0x01F0, 1)
    records += wmf_record(0x0325, 2, 20, 560, 980, 560) + wmf_record(0x0000)
    largest = max(struct.unpack_from("<I", records, at)[0] for at in _record_starts(records))
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(records) // 2, 2, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 600, 1000, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    with open(path, "wb") as f:
        f.write(placeable + struct.pack("<H", checksum) + header + records)


def _record_starts(records):
    at = 0
    while at < len(records):
        yield at
        at += 2 * struct.unpack_from("<I", records, at)[0]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    badge(f"{folder}/badge.png")
    palette_gif(f"{folder}/palette.gif")
    pie_eps(f"{folder}/chart.eps")
    bars_wmf(f"{folder}/bars.wmf")
