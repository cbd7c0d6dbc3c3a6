#!/usr/bin/env bash
# Sets up, builds and writes a small sample document with the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p out
build/bin/dwscript samples/sample.dws
echo "Sample document: $(pwd)/out/sample.pdf"
