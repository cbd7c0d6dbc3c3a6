#!/usr/bin/env bash
# Builds the libFuzzer harnesses in the sanitizer tree build-asan/ (scripts/sanitize.sh) and runs
# each for a bounded time, two at once. Usage: scripts/fuzz.sh [seconds per harness] [harness...]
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

# One harness: its regression inputs, then the bounded search. Everything it prints goes to
# build-asan/fuzz/<harness>.log, since harnesses run side by side.
run_harness() {
  local h=$1 work=build-asan/fuzz/corpus/$1 art=build-asan/fuzz/artifacts/$1 status=0
  mkdir -p "$work" "$art"
  if compgen -G "tests/fuzz/regressions/$h/*" >/dev/null; then
    "build-asan/bin/${h}_fuzz" -runs=0 tests/fuzz/regressions/"$h"/* || status=1
  fi
  local seeds=() dict=()
  [ -d "tests/fuzz/corpus/$h" ] && seeds=("tests/fuzz/corpus/$h")
  # The PDF readers find their way through files faster with the format's tokens.
  case $h in getinfo | import) dict=(-dict=tests/fuzz/pdf.dict) ;; esac
  "build-asan/bin/${h}_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len_of "$h")" "${dict[@]}" -artifact_prefix="$art/" "$work" "${seeds[@]}" \
    || status=1
  return $status
}

# Harnesses run two at a time, or one on a single core (QORM_FUZZ_JOBS sets it): each is
# single-threaded, and two side by side get about the runs each gets alone, while eight at once
# cut the runs of the heaviest ones (graphics, import) three- to fourfold. Each one's outcome is
# reported when all are done, with its whole log if it failed.
jobs=${QORM_FUZZ_JOBS:-$(( ${QORM_JOBS:-$(nproc)} < 2 ? ${QORM_JOBS:-$(nproc)} : 2 ))}
mkdir -p build-asan/fuzz
declare -A pid_of
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_harness "$h" >"build-asan/fuzz/$h.log" 2>&1 &
  pid_of[$h]=$!
done
status=0
for h in "${harnesses[@]}"; do
  if wait "${pid_of[$h]}"; then
    echo "== $h: ${secs}s: $(grep -E '^Done [0-9]+ runs' "build-asan/fuzz/$h.log" | tail -1)"
  else
    echo "== $h: FAILED"
    cat "build-asan/fuzz/$h.log"
    status=1
  fi
done
exit $status
