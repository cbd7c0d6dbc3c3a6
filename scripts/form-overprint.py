#!/usr/bin/python3
"""Lists where printed values touch a template's labels or cross its box lines. Usage:
    form-overprint.py DOCUMENT TEMPLATE...
Each page of the document is matched to the template page whose ink it covers best. The box
lines are the template's own long straight runs of ink; its labels are its words. A label is
overprinted when the document has ink inside the label's box, widened by a pixel, where the
template has none. A value (a word of the document that is not a word of the template) crosses a
line when the box of its own ink, widened by a pixel, holds a line pixel; a label of the template
is checked against the lines the same way. Prints one line per finding and a count, and exits 1
when there is any."""
import html
import re
import subprocess
import sys
import tempfile

from PIL import Image

DPI = 100
SCALE = DPI / 72
CM = 28.3465
WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
# A run of ink at least this long (6 mm) is a line: no run of a label, not even the bars of
# a bold "TT", is that long.
LINE_RUN = re.compile(rb"\x01{%d,}" % int(0.6 / 2.54 * DPI))


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def render(pdf, page, folder):
    stem = f"{folder}/p"
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-png", "-f", str(page), "-l", str(page),
                    "-singlefile", pdf, stem], check=True)
    with Image.open(stem + ".png") as image:
        return image.convert("L")


def words(pdf, page):
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"],
                         capture_output=True, text=True, check=True).stdout
    return [(float(a), float(b), float(c), float(d), html.unescape(t))
            for a, b, c, d, t in WORD.findall(out)]


def line_pixels(image):
    """The set of (x, y) pixels that belong to a horizontal or a vertical run of ink."""
    found = set()
    for picture, swap in ((image, False), (image.transpose(Image.Transpose.TRANSPOSE), True)):
        width, height = picture.size
        ink = picture.point(lambda v: 1 if v < 128 else 0).tobytes()
        for row in range(height):
            for run in LINE_RUN.finditer(ink, row * width, (row + 1) * width):
                for x in range(run.start() - row * width, run.end() - row * width):
                    found.add((row, x) if swap else (x, row))
    return found


def pixel_box(word, size):
    x0, y0, x1, y1, _ = word
    return (max(0, int(x0 * SCALE) - 1), max(0, int(y0 * SCALE) - 1),
            min(size[0], int(x1 * SCALE) + 2), min(size[1], int(y1 * SCALE) + 2))


def crosses(word, own_ink, lines, size):
    """Whether the box of the word's own ink, widened by a pixel, holds a line pixel."""
    x0, y0, x1, y1 = pixel_box(word, size)
    ink = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if own_ink(x, y)]
    if not ink:
        return False
    left = min(x for x, _ in ink) - 1
    right = max(x for x, _ in ink) + 1
    top = min(y for _, y in ink) - 1
    bottom = max(y for _, y in ink) + 1
    return any((x, y) in lines for y in range(top, bottom + 1) for x in range(left, right + 1))


def where(word):
    return f"{word[0] / CM:.2f} cm, {word[3] / CM:.2f} cm"


def best_template(printed, pages):
    ink = printed.tobytes()
    best = None
    for name, page, image in pages:
        if abs(image.size[0] - printed.size[0]) > 3 or abs(image.size[1] - printed.size[1]) > 3:
            continue
        own = image.crop((0, 0) + printed.size).tobytes()
        dark = [i for i in range(0, len(own), 7) if own[i] < 128]
        share = sum(1 for i in dark if ink[i] < 128) / max(len(dark), 1)
        if best is None or share > best[0]:
            best = (share, name, page, image.crop((0, 0) + printed.size))
    return best


def main(document, templates):
    found = {"overprinted labels": 0, "crossings": 0, "pages": 0}
    with tempfile.TemporaryDirectory() as folder:
        pages = [(t, p, render(t, p, folder)) for t in templates for p in range(1, page_count(t) + 1)]
        drawn = {}  # (template, page) -> (labels, line pixels), found once
        for number in range(1, page_count(document) + 1):
            printed = render(document, number, folder)
            best = best_template(printed, pages)
            if best is None:
                print(f"{document} page {number}: no template page of its size")
                found["pages"] += 1
                continue
            _, name, page, image = best
            size = printed.size
            t, d = image.load(), printed.load()
            if (name, page) not in drawn:
                labels = words(name, page)
                lines = line_pixels(image)
                drawn[(name, page)] = (labels, lines)
                for label in labels:
                    if crosses(label, lambda x, y: t[x, y] < 128 and (x, y) not in lines, lines, size):
                        found["crossings"] += 1
                        print(f"{name} page {page}: label {label[4]!r} at {where(label)} is on a line")
            labels, lines = drawn[(name, page)]
            if not labels:
                print(f"{document} page {number}: {name} page {page} has no labels to check")
                found["pages"] += 1
            for label in labels:
                x0, y0, x1, y1 = pixel_box(label, size)
                hits = sum(1 for y in range(y0, y1) for x in range(x0, x1) if d[x, y] < 128 and t[x, y] >= 200)
                if hits:
                    found["overprinted labels"] += 1
                    print(f"{document} page {number}: label {label[4]!r} of {name} page {page} at "
                          f"{where(label)}: {hits} pixels of printed values")
            own = {(round(w[0]), round(w[1]), w[4]) for w in labels}
            for value in words(document, number):
                if (round(value[0]), round(value[1]), value[4]) in own:
                    continue
                if crosses(value, lambda x, y: d[x, y] < 128 and t[x, y] >= 128, lines, size):
                    found["crossings"] += 1
                    print(f"{document} page {number}: value {value[4]!r} at {where(value)} crosses "
                          f"a line of {name} page {page}")
    print(f"{document}: {found['crossings']} crossings, {found['overprinted labels']} overprinted labels")
    return 1 if any(found.values()) else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
