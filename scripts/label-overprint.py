#!/usr/bin/python3
"""Lists the template labels that printed values touch. Usage:
    label-overprint.py DOCUMENT TEMPLATE...
Each page of the document is matched to the template page whose ink it covers best; a label
(a word of that template page) is overprinted when the document has ink inside the label's box,
widened by a pixel, where the template has none. Prints one line per label and exits 1 when any
is found."""
import html
import re
import subprocess
import sys
import tempfile

from PIL import Image

DPI = 100
SCALE = DPI / 72
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def render(pdf, page, folder):
    stem = f"{folder}/p"
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-png", "-f", str(page), "-l", str(page),
                    "-singlefile", pdf, stem], check=True)
    with Image.open(stem + ".png") as image:
        return image.convert("L")


def labels(pdf, page):
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"],
                         capture_output=True, text=True, check=True).stdout
    return [(float(a), float(b), float(c), float(d), html.unescape(t))
            for a, b, c, d, t in WORD.findall(out)]


def main(document, templates):
    found = 0
    with tempfile.TemporaryDirectory() as folder:
        pages = [(t, p, render(t, p, folder)) for t in templates for p in range(1, page_count(t) + 1)]
        for number in range(1, page_count(document) + 1):
            printed = render(document, number, folder)
            ink = printed.tobytes()
            best = None
            for name, page, image in pages:
                if abs(image.size[0] - printed.size[0]) > 3 or abs(image.size[1] - printed.size[1]) > 3:
                    continue
                image = image.crop((0, 0) + printed.size)
                own = image.tobytes()
                dark = [i for i in range(0, len(own), 7) if own[i] < 128]
                share = sum(1 for i in dark if ink[i] < 128) / max(len(dark), 1)
                if best is None or share > best[0]:
                    best = (share, name, page, image)
            if best is None:
                print(f"{document} page {number}: no template page of its size")
                found += 1
                continue
            _, name, page, image = best
            width, height = printed.size
            t, d = image.load(), printed.load()
            words = labels(name, page)
            if not words:
                print(f"{document} page {number}: {name} page {page} has no labels to check")
                found += 1
            for x0, y0, x1, y1, text in words:
                box = (max(0, int(x0 * SCALE) - 1), max(0, int(y0 * SCALE) - 1),
                       min(width, int(x1 * SCALE) + 2), min(height, int(y1 * SCALE) + 2))
                hits = sum(1 for y in range(box[1], box[3]) for x in range(box[0], box[2])
                           if d[x, y] < 128 and t[x, y] >= 200)
                if hits:
                    found += 1
                    print(f"{document} page {number}: label {text!r} of {name} page {page} at "
                          f"{x0 / 28.3465:.2f} cm, {y1 / 28.3465:.2f} cm: {hits} pixels of printed values")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
