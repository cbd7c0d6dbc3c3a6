#!/usr/bin/python3
"""Prints what a PDF font dictionary takes from a TrueType font, computed with fontTools:
line 1 the widths of codes 32-255 in thousandths of an em, line 2 the font-descriptor entries,
line 3 the base font name, line 4 the line height. Usage: truetype_metrics.py FONT"""
import struct
import sys

from fontTools.ttLib import TTFont


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def number(x):
    """A number as the writer prints it at three decimals."""
    t = "%.3f" % x
    t = t.rstrip("0").rstrip(".")
    return "0" if t in ("-0", "") else t


def main(path):
    f = TTFont(path)
    order = f.getGlyphOrder()
    scale = single(1000 / f["head"].unitsPerEm)
    hmtx = f["hmtx"]  # glyphs past the long metrics already carry the last advance
    os2, hhea, post = f["OS/2"], f["hhea"], f["post"]

    def advance(name):
        return round(hmtx[name][0] * scale)

    ascent = round(os2.usWinAscent * scale)
    descent = round(-os2.usWinDescent * scale)
    angle = single(round(post.italicAngle * 100) / 100)

    symbolic = False
    cmap = {}
    for table in f["cmap"].tables:
        if table.platformID != 3:
            continue
        symbolic = table.platEncID == 0
        if table.format != 4:
            continue
        cmap = {u: g for u, g in table.cmap.items() if u <= 8482}
        break

    widths, box = [], [0, 0, 0, 0]
    missing = advance(order[0])
    glyf = f["glyf"]
    for code in range(256):
        try:
            u = ord(bytes([code]).decode("cp1252"))
        except UnicodeDecodeError:
            widths.append(missing)
            continue
        name = cmap.get(u, order[0])
        widths.append(advance(name))
        g = glyf[name]
        if g.numberOfContours >= 0 and hasattr(g, "xMin"):
            box = [min(box[0], g.xMin), min(box[1], g.yMin), max(box[2], g.xMax), max(box[3], g.yMax)]
    box = [round(single(single(v) * scale)) for v in box]

    full = None
    first = True
    for rec in f["name"].names:
        if rec.platformID != 3 or rec.platEncID != (0 if symbolic else 1) or rec.nameID != 4:
            continue
        if not first and rec.langID not in (1033, 2057, 3081, 4105, 5129, 6153):
            continue
        raw = rec.string if isinstance(rec.string, bytes) else rec.string.encode("utf_16_be")
        full = bytes(b for b in raw[1::2] if b not in (0, 32)).decode("cp1252", "replace")
        if not first:
            break
        first = False
    full = full or ""

    suffix = ("Bold" if os2.usWeightClass > 500 else "") + ("Italic" if angle != 0 else "")
    flags = (64 if angle != 0 else 0) + (1 if post.isFixedPitch else 0) + (4 if symbolic else 32)
    entries = (
        f"/Flags {flags} /FontBBox [{box[0]} {box[1]} {box[2]} {box[3]}] /MissingWidth {missing}"
        f" /StemV {70 if os2.usWeightClass <= 500 else 120} /ItalicAngle {number(angle)}"
        f" /CapHeight {ascent} /XHeight {round(ascent / 2)} /Ascent {ascent} /Descent {descent}"
        f" /MaxWidth {round(hhea.advanceWidthMax * scale)} /AvgWidth {round(os2.xAvgCharWidth * scale)}"
    )
    print(" ".join(str(w) for w in widths[32:]))
    print(entries)
    print(full + ("," + suffix if suffix else ""))
    print(ascent - descent)


if __name__ == "__main__":
    main(sys.argv[1])
