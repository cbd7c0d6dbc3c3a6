#!/usr/bin/env bash
# Sets up, builds, writes a small sample document with the engine and prints the sample office's
# payslips with lulforms.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p out
build/bin/dwscript samples/sample.dws >/dev/null
echo "Sample document: $(pwd)/out/sample.pdf"

# The office as the printers see it: drive C under out/drives, the record files in C:\qorm\, the
# template in C:\qorm\formbank\, and c:\disco.ute naming the templates' drive.
root="$(pwd)/out"
rm -rf "$root/drives" "$root/lul"
mkdir -p "$root/drives/c/qorm/formbank" "$root/lul"
cp samples/qorm/cedn.tmp samples/qorm/lulf.tmp "$root/drives/c/qorm/"
cp samples/ced1.pdf "$root/drives/c/qorm/formbank/"
printf 'C:\r\n' > "$root/drives/c/disco.ute"
printf 'program_dir = %s\ndecimal_separator = ,\n' "$root/lul" > "$root/lul-settings.conf"

QORM_DRIVES="$root/drives" QORM_SETTINGS="$root/lul-settings.conf" \
  QORM_VIEWER="${QORM_VIEWER:-none}" build/bin/lulforms
for f in "$root"/lul/COPIEPDF/*.pdf; do echo "Payslips: $f"; done
