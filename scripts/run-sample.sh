#!/usr/bin/env bash
# Sets up, builds, prints the sample office's forms with the printers and writes the tour of the
# engine, out/sample.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the programs that the samples and the tour run; scripts/test.sh builds the rest.
bash scripts/setup.sh lulforms contribforms allowforms severforms noticeforms sample_tables dwscript
bash scripts/make-tour.sh .
