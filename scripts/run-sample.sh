#!/usr/bin/env bash
# Sets up, builds, prints the sample office's forms with the printers and writes the tour of the
# engine, out/sample.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
# The programs that the samples, the tour and the README's desktop commands run (the desktop and its
# screenshots); scripts/test.sh builds the rest.
bash scripts/setup.sh lulforms contribforms allowforms severforms noticeforms sample_tables dwscript \
  Quivane form_screenshots
bash scripts/make-tour.sh .
