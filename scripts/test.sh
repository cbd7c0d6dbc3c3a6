#!/usr/bin/env bash
# Sets up, builds and runs every test: the fuzz harnesses for a short bounded time (with their
# regression inputs), then the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${QORM_FUZZ_SECONDS:-15}" != 0 ]; then
  bash scripts/fuzz.sh "${QORM_FUZZ_SECONDS:-15}"
fi
cd build
ctest --output-on-failure -j "$(nproc)" ${QORM_CTEST_ARGS:-}
