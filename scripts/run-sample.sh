#!/usr/bin/env bash
# Sets up, builds, writes a small sample document with the engine and prints the sample office's
# forms with the printers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p out
build/bin/dwscript samples/sample.dws >/dev/null
echo "Sample document: $(pwd)/out/sample.pdf"
bash scripts/sample-office.sh out
