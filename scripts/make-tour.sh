#!/usr/bin/env bash
# Prints the sample office's forms into <folder>/out and writes the engine tour
# <folder>/out/sample.pdf: the pictures of samples/tour/make_images.sh, the first payslips as the
# template of the last page, then samples/sample.dws run by dwscript from <folder>.
# Usage: scripts/make-tour.sh <folder> [bin folder]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
root="$(mkdir -p "$1/out" && cd "$1" && pwd)"
bin="$(cd "${2:-$src/build/bin}" && pwd)"
bash "$src/scripts/sample-office.sh" "$root/out" "$bin" | tee "$root/out/printed.txt"
payslips="$(sed -n 's/^Payslips: //p' "$root/out/printed.txt")"
cp "$payslips" "$root/out/payslip.pdf"
bash "$src/samples/tour/make_images.sh" "$root/out/tour"
(cd "$root" && "$bin/dwscript" "$src/samples/sample.dws" > out/tour/dwscript.log 2>&1)
# The script ends by printing the last error number and the page count.
if [ "$(tail -n 2 "$root/out/tour/dwscript.log" | head -n 1)" != 0 ]; then
  echo "the tour script failed: see $root/out/tour/dwscript.log" >&2
  exit 1
fi
echo "Sample document: $root/out/sample.pdf"
