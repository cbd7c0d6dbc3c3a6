#!/usr/bin/env bash
# Sets up, builds, prints the sample office's forms with the printers and writes the tour of the
# engine, out/sample.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/make-tour.sh .
