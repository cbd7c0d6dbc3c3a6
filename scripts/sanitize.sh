#!/usr/bin/env bash
# Builds the engine, the file readers, the record files, the printers and the tools with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, -O1) in build-asan/ and runs all their
# tests there; any report fails the test that caused it. The Qt desktop and its tests are left
# out (QORM_DESKTOP=OFF): they read no outside files but the table files, whose reader the fuzz
# harness already runs under both sanitizers, and building them too would take CI past its time
# limit on two cores. Extra ctest arguments: QORM_CTEST_ARGS; jobs: QORM_JOBS (default: every
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QORM_JOBS:-$(nproc)}
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQORM_DESKTOP=OFF \
  -DQORM_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# Leak checks stay off: the font and locale libraries keep caches for the life of the process.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 ${QORM_CTEST_ARGS:-}
