#!/usr/bin/env bash
# Prints the sample office's forms with the printers of a build. Usage:
# scripts/sample-office.sh <folder> [bin folder] [template folder]
# The office as the printers see it: drive C under <folder>/drives, the record files in C:\qorm\,
# the templates in C:\qorm\formbank\, c:\disco.ute naming the templates' drive, and the printers'
# program folder <folder>/office. Prints "<what>: <document>" for each printer. SAMPLE_RECORDS=widest
# writes the form records with every text as long as its field. The desktop's data folder C:\WQORM
# holds the reference tables (tabcom\ and tabef.dat) with a few rows each.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
root="$(mkdir -p "$1" && cd "$1" && pwd)"
bin="$(cd "${2:-$src/build/bin}" && pwd)"
templates="$(cd "${3:-$src/samples}" && pwd)"
rm -rf "$root/drives" "$root/office"
mkdir -p "$root/drives/c/qorm/formbank" "$root/office"
cp "$src"/samples/qorm/cedn.tmp "$src"/samples/qorm/lulf.tmp "$root/drives/c/qorm/"
python3 "$src/samples/make_form_records.py" "$root/drives/c/qorm" ${SAMPLE_RECORDS:+--$SAMPLE_RECORDS}
cp "$templates"/*.pdf "$root/drives/c/qorm/formbank/"
printf 'C:\r\n' > "$root/drives/c/disco.ute"
mkdir -p "$root/drives/c/wqorm/tabcom"
QORM_DRIVES="$root/drives" "$bin/sample_tables"
printf 'program_dir = %s\ndecimal_separator = ,\n' "$root/office" > "$root/office-settings.conf"

print() {  # print <program> <what it prints> <output file>
  QORM_DRIVES="$root/drives" QORM_SETTINGS="$root/office-settings.conf" \
    QORM_VIEWER="${QORM_VIEWER:-none}" "$bin/$1"
  echo "$2: $root/office/$3"
}
print lulforms "Payslips" "COPIEPDF/Lul Caffè Lung .pdf"
print contribforms "DM10 return" "DM10 Caffè Lung.pdf"
print allowforms "Deductions declarations" "COPIEPDF/Detrazioni Caffè Lung .pdf"
print severforms "Severance-pay forms" "TFR Caffè Lung .pdf"
print noticeforms "Privacy notices" "PRIVACY C .pdf"
