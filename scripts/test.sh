#!/usr/bin/env bash
# Sets up, builds and runs every test: the test suite, the fuzz harnesses for a short bounded time
# (with their regression inputs), then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitize.sh; the harnesses build in that same tree).
# QORM_FUZZ_SECONDS=0 or QORM_SANITIZE=0 leave a step out on a developer's machine; CI runs them
# all. Under CI every phase runs with a temporary folder of the run's own (TMPDIR), which must be
# empty at the end, so that what other programs do in /tmp never fails a run. The time of each phase is
# printed at the end, as wall clock and as the CPU time of everything it ran (user+sys), which
# does not depend on the load of the machine. Under CI both builds fail on a compiler warning
# (QORM_WERROR); a developer's build keeps the setting it has, so switching never rebuilds.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
export QORM_JOBS=${QORM_JOBS:-$(nproc)}

tick=$(getconf CLK_TCK)
times_report=()
# CPU ticks of the children this shell has waited for (user+sys, fields 16 and 17).
children_cpu() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
phase() {
  local name=$1 start=$SECONDS cpu
  shift
  cpu=$(children_cpu)
  "$@"
  cpu=$(($(children_cpu) - cpu))
  times_report+=("$(printf '%-17s %5d s wall %7d s cpu' "$name" $((SECONDS - start)) \
    $((cpu / tick)))")
  echo "== ${times_report[-1]}"
}
print_times() {
  local line
  echo "== phase times (QORM_JOBS=$QORM_JOBS)"
  for line in "${times_report[@]}"; do echo "$line"; done
  printf '%-17s %5d s wall %7d s cpu\n' total "$SECONDS" $(($(children_cpu) / tick))
}
run_tmp=""
on_exit() {
  print_times
  [ -z "$run_tmp" ] || rm -rf "$run_tmp"
}
trap on_exit EXIT
if [ -n "${CI:-}" ]; then
  run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/qorm-ci-XXXXXX")
  export TMPDIR=$run_tmp
fi

phase setup bash scripts/setup.sh --packages

build() {
  local ci=()
  [ -n "${CI:-}" ] && ci=(-DQORM_DEBUG_INFO=OFF -DQORM_WERROR=ON)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ci[@]}" \
    ${QORM_CMAKE_ARGS:-} >/dev/null
  cmake --build build -j "$QORM_JOBS"
}
tests() { ctest --test-dir build --output-on-failure -j "$QORM_JOBS" ${QORM_CTEST_ARGS:-}; }
phase build build
phase tests tests
if [ "${QORM_SANITIZE:-1}" != 0 ]; then
  phase "sanitizer build" bash scripts/sanitize.sh build
fi
if [ "${QORM_FUZZ_SECONDS:-15}" != 0 ]; then
  phase fuzz bash scripts/fuzz.sh "${QORM_FUZZ_SECONDS:-15}"
fi
if [ "${QORM_SANITIZE:-1}" != 0 ]; then
  phase "sanitizer tests" bash scripts/sanitize.sh test
fi

if [ -n "$run_tmp" ] && [ -n "$(ls -A "$run_tmp")" ]; then
  echo "The run left these in its temporary folder:" >&2
  ls -A "$run_tmp" | sed 's/^/  /' >&2
  exit 1
fi
