#!/usr/bin/env bash
# Sets up, builds, writes a small sample document with the engine and prints the sample office's
# forms with the printers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p out
build/bin/dwscript samples/sample.dws >/dev/null
echo "Sample document: $(pwd)/out/sample.pdf"

# The office as the printers see it: drive C under out/drives, the record files in C:\qorm\, the
# templates in C:\qorm\formbank\, c:\disco.ute naming the templates' drive, and the printers'
# program folder out/office.
root="$(pwd)/out"
rm -rf "$root/drives" "$root/lul" "$root/office"
mkdir -p "$root/drives/c/qorm/formbank" "$root/office"
cp samples/qorm/cedn.tmp samples/qorm/lulf.tmp "$root/drives/c/qorm/"
python3 samples/make_form_records.py "$root/drives/c/qorm"
cp samples/*.pdf "$root/drives/c/qorm/formbank/"
printf 'C:\r\n' > "$root/drives/c/disco.ute"
printf 'program_dir = %s\ndecimal_separator = ,\n' "$root/office" > "$root/office-settings.conf"

print() {  # print <program> <what it prints> <output file>
  QORM_DRIVES="$root/drives" QORM_SETTINGS="$root/office-settings.conf" \
    QORM_VIEWER="${QORM_VIEWER:-none}" "build/bin/$1"
  echo "$2: $root/office/$3"
}
print lulforms "Payslips" "COPIEPDF/Lul Caffè Nazi .pdf"
print contribforms "DM10 return" "DM10 Caffè Nazi.pdf"
print allowforms "Deductions declarations" "COPIEPDF/Detrazioni Caffè Nazi .pdf"
print severforms "Severance-pay forms" "TFR Caffè Nazi .pdf"
print noticeforms "Privacy notices" "PRIVACY C .pdf"
