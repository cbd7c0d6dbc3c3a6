#!/usr/bin/env bash
# Makes the sample form templates with Ghostscript's ps2pdf: ced1.pdf from ced1.ps, and each of
# the other forms from form_prolog.ps followed by its own PostScript file.
# Usage: make_template.sh [output folder] [millimetres to move every drawing down]
# The move makes misplaced templates for the test of the sample-form check.
set -euo pipefail
cd "$(dirname "$0")"
out="$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)"
move="0 -${2:-0} 2.834646 mul translate"
opts=(-dCompatibilityLevel=1.4 -sPAPERSIZE=a4 -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842)
{ echo "$move"; cat ced1.ps; } | ps2pdf "${opts[@]}" - "$out/ced1.pdf"
for form in pdm10 det mtfr101 mtfr102 mtfr201 mtfr202 infop1 infop2; do
  { echo "$move"; cat form_prolog.ps "$form.ps"; } | ps2pdf "${opts[@]}" - "$out/$form.pdf"
done
