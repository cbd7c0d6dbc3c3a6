#!/usr/bin/env bash
# Builds everything, the desktop and its tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, -O1; the test programs' own code -O0) in build-asan/ and runs every test there (the window
# tests on Qt's offscreen platform); any report fails the test that caused it. The libFuzzer
# harnesses build in the same tree (scripts/fuzz.sh), so that CI compiles the sources with clang
# once. Under CI a compiler warning fails the build (QORM_WERROR).
# Usage: scripts/sanitize.sh [configure|build|test] (by default build, then test).
# Extra ctest arguments: QORM_CTEST_ARGS; jobs: QORM_JOBS (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
jobs=${QORM_JOBS:-$(nproc)}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
if [ "$step" != test ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQORM_FUZZ=ON \
    -DQORM_BUILD_BENCH=OFF -DQORM_TESTS_UNOPTIMIZED=ON -DQORM_WERROR="$werror" >/dev/null
fi
[ "$step" = configure ] && exit 0
if [ "$step" != test ]; then
  cmake --build build-asan -j "$jobs"
fi
[ "$step" = build ] && exit 0

# Leak checks stay off: the font and locale libraries keep caches for the life of the process.
# Nothing is suppressed: Qt's offscreen platform runs the window tests without a report.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 ${QORM_CTEST_ARGS:-}
