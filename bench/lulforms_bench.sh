#!/usr/bin/env bash
# Throughput and peak memory of lulforms on generated offices of 100, 1,000 and 10,000 employees.
# Prints pages per second and the peak resident size of each run, then the memory kept per page:
# the growth of the peak between the smallest and the largest run over the pages added.
#   bash bench/lulforms_bench.sh [counts...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends time
fi
if [ ! -x build/bin/lulforms ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j3 --target lulforms
fi

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 10000)
work="$(mktemp -d "${TMPDIR:-/tmp}/lulforms-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf '%10s %8s %10s %12s %14s\n' employees pages seconds pages/s "peak RSS (KB)"
for n in "${counts[@]}"; do
  root="$work/$n"
  mkdir -p "$root/drives/c/qorm/formbank" "$root/prog"
  python3 samples/make_records.py "$root/drives/c/qorm" --employees "$n"
  cp samples/ced1.pdf "$root/drives/c/qorm/formbank/"
  printf 'C:\r\n' > "$root/drives/c/disco.ute"
  printf 'program_dir = %s\n' "$root/prog" > "$root/settings.conf"
  # Lines only: the script reads them itself, and a box would wait on a desktop.
  QORM_DRIVES="$root/drives" QORM_SETTINGS="$root/settings.conf" QORM_VIEWER=none \
    QORM_PRINTER_MESSAGES=lines \
    /usr/bin/time -v -o "$root/time.txt" build/bin/lulforms 2>"$root/stderr.txt" || {
      echo "lulforms failed for $n employees:" >&2
      cat "$root/stderr.txt" >&2
      exit 1
    }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$root/time.txt")
  seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$wall")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$root/time.txt")
  pages=$((n + 1))
  rate=$(awk -v p="$pages" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? p / s : 0) }')
  printf '%10d %8d %10s %12s %14s\n' "$n" "$pages" "$seconds" "$rate" "$rss"
  if [ -z "${first_pages:-}" ]; then first_pages=$pages first_rss=$rss; fi
  last_pages=$pages last_rss=$rss
  rm -rf "$root"
done
if [ "$last_pages" -gt "$first_pages" ]; then
  awk -v r=$((last_rss - first_rss)) -v p=$((last_pages - first_pages)) -v a="$first_pages" \
    -v b="$last_pages" 'BEGIN { printf "memory kept per page: %.3f KB (peak growth from %d to %d pages)\n", r / p, a, b }'
fi
