#!/usr/bin/env bash
# Builds the libFuzzer harnesses in the sanitizer tree build-asan/ (scripts/sanitize.sh) and runs
# each for a bounded time. Usage: scripts/fuzz.sh [seconds per harness] [harness...]
# The committed seeds (tests/fuzz/corpus/<harness>/) are read, never written: what the run finds
# goes to build-asan/fuzz/corpus/<harness>/. The regression inputs (tests/fuzz/regressions/<harness>/)
# are replayed first, each on its own, and are not part of the corpus: large ones would slow the
# search. A crashing input is left in build-asan/fuzz/artifacts/<harness>/; copy it to
# tests/fuzz/regressions/<harness>/ so that the normal test suite replays it for ever.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}
shift || true
bash scripts/sanitize.sh configure
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$f" _fuzz.cpp)"); done
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("${h}_fuzz"); done
cmake --build build-asan -j "${QORM_JOBS:-$(nproc)}" --target "${targets[@]}"

# Longest input per harness: enough for the structures each one reads, short enough to keep
# each run fast. A harness not listed gets the default.
max_len_of() {
  case $1 in
    inflate) echo 65536 ;;
    draw) echo 4096 ;;
    getinfo | import) echo 131072 ;;
    *) echo 65536 ;;
  esac
}

status=0
for h in "${harnesses[@]}"; do
  work=build-asan/fuzz/corpus/$h
  art=build-asan/fuzz/artifacts/$h
  mkdir -p "$work" "$art"
  echo "== $h: ${secs}s"
  if compgen -G "tests/fuzz/regressions/$h/*" >/dev/null; then
    "build-asan/bin/${h}_fuzz" -runs=0 tests/fuzz/regressions/"$h"/* || status=1
  fi
  seeds=()
  [ -d "tests/fuzz/corpus/$h" ] && seeds=("tests/fuzz/corpus/$h")
  # The PDF readers find their way through files faster with the format's tokens.
  dict=()
  case $h in getinfo | import) dict=(-dict=tests/fuzz/pdf.dict) ;; esac
  "build-asan/bin/${h}_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len_of "$h")" "${dict[@]}" -artifact_prefix="$art/" "$work" "${seeds[@]}" \
    || status=1
done
exit $status
