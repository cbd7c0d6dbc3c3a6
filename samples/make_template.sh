#!/usr/bin/env bash
# Makes the sample form templates with Ghostscript's ps2pdf: ced1.pdf from ced1.ps, and each of
# the other forms from form_prolog.ps followed by its own PostScript file.
set -euo pipefail
cd "$(dirname "$0")"
opts=(-dCompatibilityLevel=1.4 -sPAPERSIZE=a4 -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842)
ps2pdf "${opts[@]}" ced1.ps ced1.pdf
for form in pdm10 det mtfr101 mtfr102 mtfr201 mtfr202 infop1 infop2; do
  cat form_prolog.ps "$form.ps" | ps2pdf "${opts[@]}" - "$form.pdf"
done
