#!/usr/bin/env bash
# Makes the pictures of the engine tour into <folder> with the setup's tools: a JPEG photo-like
# gradient with ImageMagick, a BMP pattern with netpbm, a PNG with an alpha channel and a
# palette GIF with Pillow, an EPS and a WMF drawing written by make_drawings.py.
# Usage: make_images.sh <folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
convert -size 240x160 gradient:'#f6d365'-'#c0392b' \
  -fill '#fdf2e9' -draw 'circle 170,55 170,25' \
  -fill '#5d4037' -draw 'polygon 0,160 70,90 120,130 170,80 240,140 240,160' \
  -quality 85 "$out/landscape.jpg"
ppmpat -tartan -color 'rgb:1f/4e/79,rgb:f4/d0/3f,rgb:c0/39/2b' 160 120 2>/dev/null |
  ppmtobmp 2>/dev/null > "$out/tartan.bmp"
/usr/bin/python3 "$here/make_drawings.py" "$out"
