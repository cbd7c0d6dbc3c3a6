#!/usr/bin/env bash
# Sets up, builds and runs every test: the fuzz harnesses for a short bounded time (with their
# regression inputs), the test suite, then the tests of the engine, the file readers and the
# printers again under AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh).
# QORM_FUZZ_SECONDS=0 or QORM_SANITIZE=0 leave a step out on a developer's machine; CI runs them
# all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
if [ "${QORM_FUZZ_SECONDS:-15}" != 0 ]; then
  bash scripts/fuzz.sh "${QORM_FUZZ_SECONDS:-15}"
fi
(cd build && ctest --output-on-failure -j "$(nproc)" ${QORM_CTEST_ARGS:-})
if [ "${QORM_SANITIZE:-1}" != 0 ]; then
  bash scripts/sanitize.sh
fi
