#!/usr/bin/env bash
# Builds the libFuzzer harnesses in build-fuzz/ and runs each for a bounded time over its seed
# corpus and its regression inputs. Usage: scripts/fuzz.sh [seconds per harness] [harness...]
# A crashing input is left by libFuzzer in build-fuzz/artifacts/<harness>/; copy it to
# tests/fuzz/regressions/<harness>/ so that the normal test suite replays it for ever.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
shift || true
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQORM_FUZZ=ON -DQORM_BUILD_TESTS=ON >/dev/null
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$f" _fuzz.cpp)"); done
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("${h}_fuzz"); done
cmake --build build-fuzz -j3 --target "${targets[@]}"
status=0
for h in "${harnesses[@]}"; do
  work=build-fuzz/corpus/$h
  art=build-fuzz/artifacts/$h
  mkdir -p "$work" "$art" "tests/fuzz/corpus/$h" "tests/fuzz/regressions/$h"
  echo "== $h: ${secs}s"
  # Regression inputs first: each must pass on its own.
  if compgen -G "tests/fuzz/regressions/$h/*" >/dev/null; then
    "build-fuzz/bin/${h}_fuzz" -runs=0 tests/fuzz/regressions/$h/* || status=1
  fi
  # The PDF readers find their way through files faster with the format's tokens.
  dict=()
  case $h in getinfo | import) dict=(-dict=tests/fuzz/pdf.dict) ;; esac
  "build-fuzz/bin/${h}_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    -artifact_prefix="$art/" "$work" "tests/fuzz/corpus/$h" "tests/fuzz/regressions/$h" || status=1
done
exit $status
