#!/usr/bin/env bash
# Makes the README's pictures in docs/pictures: a PNG of every page of the engine tour and
# of the first page of each printer's sample document, rendered with pdftoppm from what
# scripts/make-tour.sh writes. Usage: scripts/readme-pictures.sh [bin folder]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$src/scripts/make-tour.sh" "$work" "${1:-$src/build/bin}" > "$work/printed"
pictures="$src/docs/pictures"
rm -rf "$pictures"
mkdir -p "$pictures"
picture() {  # picture <pdf> <page> <name>
  # 800 pixels across: a form's labels and figures stay readable.
  pdftoppm -png -f "$2" -l "$2" -scale-to-x 800 -scale-to-y -1 -singlefile "$1" "$work/page"
  # A palette of 64 colours keeps each picture a few tens of kilobytes.
  /usr/bin/python3 -c 'import sys
from PIL import Image
Image.open(sys.argv[1]).convert("RGB").quantize(64).save(sys.argv[2], optimize=True)' \
    "$work/page.png" "$pictures/$3.png"
}
pages=$(pdfinfo "$work/out/sample.pdf" | sed -n 's/^Pages: *//p')
for page in $(seq 1 "$pages"); do picture "$work/out/sample.pdf" "$page" "tour-$page"; done
while IFS= read -r line; do
  case "$line" in
    Payslips:*) name=payslips ;;
    "DM10 return:"*) name=dm10 ;;
    "Deductions declarations:"*) name=deductions ;;
    "Severance-pay forms:"*) name=severance ;;
    "Privacy notices:"*) name=privacy ;;
    *) continue ;;
  esac
  picture "${line#*: }" 1 "$name"
done < "$work/printed"
ls "$pictures"
