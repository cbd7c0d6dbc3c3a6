#!/usr/bin/env bash
# Throughput and peak memory of the multi-employee form printers (allowforms, severforms,
# noticeforms) on generated offices of 100, 999 and 10,000 employees. The count fields hold three
# characters, so 10,000 is written "1E4" (the deductions header names the last record, so that
# run prints 9,999 employees). Prints pages per second and the peak resident size of each run:
# the time should grow with the count, the memory stay flat.
#   bash bench/forms_bench.sh [counts...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends time
fi
programs=(allowforms severforms noticeforms)
for p in "${programs[@]}"; do
  if [ ! -x "build/bin/$p" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j3 --target "${programs[@]}"
    break
  fi
done

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 999 10000)
work="$(mktemp -d "${TMPDIR:-/tmp}/forms-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf '%-12s %10s %8s %10s %12s %14s\n' program employees pages seconds pages/s "peak RSS (KB)"
for n in "${counts[@]}"; do
  root="$work/$n"
  mkdir -p "$root/drives/c/qorm/formbank" "$root/prog"
  python3 samples/make_form_records.py "$root/drives/c/qorm" --employees "$n"
  cp samples/det.pdf samples/mtfr*.pdf samples/infop*.pdf "$root/drives/c/qorm/formbank/"
  printf 'C:\r\n' > "$root/drives/c/disco.ute"
  printf 'program_dir = %s\n' "$root/prog" > "$root/settings.conf"
  for p in "${programs[@]}"; do
    # Lines only: the script reads them itself, and a box would wait on a desktop.
    QORM_DRIVES="$root/drives" QORM_SETTINGS="$root/settings.conf" QORM_VIEWER=none \
      QORM_PRINTER_MESSAGES=lines \
      /usr/bin/time -v -o "$root/time.txt" "build/bin/$p" 2>"$root/stderr.txt" || {
        echo "$p failed for $n employees:" >&2
        cat "$root/stderr.txt" >&2
        exit 1
      }
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$root/time.txt")
    seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<<"$wall")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$root/time.txt")
    pdf=$(find "$root/prog" -name '*.pdf' | head -n 1)  # each run's document is removed after it
    pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
    employees=$n
    [ "$p" = allowforms ] && [ "$n" -ge 1000 ] && employees=$((n - 1))
    rate=$(awk -v p="$pages" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? p / s : 0) }')
    printf '%-12s %10d %8s %10s %12s %14s\n' "$p" "$employees" "$pages" "$seconds" "$rate" "$rss"
    find "$root/prog" -name '*.pdf' -delete
  done
  rm -rf "$root"
done
