#!/usr/bin/env bash
# Makes the sample payslip template ced1.pdf from ced1.ps with Ghostscript's ps2pdf.
set -euo pipefail
cd "$(dirname "$0")"
ps2pdf -dCompatibilityLevel=1.4 -sPAPERSIZE=a4 -dDEVICEWIDTHPOINTS=595 -dDEVICEHEIGHTPOINTS=842 \
  ced1.ps ced1.pdf
