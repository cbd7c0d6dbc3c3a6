#!/usr/bin/env bash
# Prints the sample office's forms with the printers of a build and checks that no printed value
# overprints a label of the sample templates or crosses one of their box lines, and that no label
# stands on a line. Usage: scripts/check-sample-forms.sh [bin folder] [template folder]
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
template_dir="$(cd "${2:-$src/samples}" && pwd)"
bash "$src/scripts/sample-office.sh" "$work" "${1:-$src/build/bin}" "$template_dir" > "$work/printed"
status=0
checked=0
while IFS= read -r line; do
  document="${line#*: }"
  case "$document" in
    */Lul*) templates=(ced1) ;;
    */DM10*) templates=(pdm10) ;;
    */Detrazioni*) templates=(det) ;;
    */TFR*) templates=(mtfr101 mtfr102 mtfr201 mtfr202) ;;
    */PRIVACY*) templates=(infop1 infop2) ;;
  esac
  [ -s "$document" ] || { echo "$line: not written"; status=1; continue; }
  paths=()
  for t in "${templates[@]}"; do paths+=("$template_dir/$t.pdf"); done
  /usr/bin/python3 "$src/scripts/form-overprint.py" "$document" "${paths[@]}" || status=1
  checked=$((checked + 1))
done < "$work/printed"
# Every printer's document, or the check proves nothing.
[ "$checked" -eq 5 ] || { echo "checked $checked documents of 5"; status=1; }
exit $status
