#!/usr/bin/env bash
# Screenshots of the desktop under Xvfb, as a user sees it after the first start:
#   bash tests/shell/screenshot.sh [out.png]   (default out/screenshots/quivane-main.png)
# QORM_SCREEN sets the screen's size (default 1024x720), e.g. QORM_SCREEN=800x600.
# Needs xvfb-run, twm (for the windows' captions), xdotool and ImageMagick's import. Runs the
# built build/bin/Quivane (or $QUIVANE) on an empty office in a temporary drives root, answers the
# first start's confirmation with Enter, and opens the "Quivane" menu for a second picture. Then
# writes the sample tables into that office (sample_tables) and pictures every form's window as
# form-<name>.png, and message boxes as box-<name>.png, beside the first picture
# (form_screenshots).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-out/screenshots/quivane-main.png}
bin=$(realpath "${QUIVANE:-build/bin/Quivane}")
tools=$(dirname "$bin")
for tool in xvfb-run twm xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 1; }
done
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/drives/c/wqorm"
printf 'web_address = https://example.org/studio\n' > "$work/settings.conf"
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\nTitleFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nResizeFont "fixed"\nIconManagerFont "fixed"\n' > "$work/twmrc"
export QORM_DRIVES="$work/drives" QORM_SETTINGS="$work/settings.conf" BIN="$bin" OUT="$out" \
  WORK="$work" TOOLS="$tools" QT_QPA_PLATFORM=xcb

xvfb-run -a -s "-screen 0 ${QORM_SCREEN:-1024x720}x24" bash -c '
  set -euo pipefail
  twm -f "$WORK/twmrc" >/dev/null 2>&1 &
  "$BIN" >"$WORK/quivane.log" 2>&1 &
  app=$!
  wait_for() {
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name "$1" 2>/dev/null && return 0
      sleep 0.2
    done
    echo "screenshot.sh: no window named $1" >&2
    return 1
  }
  # The first start asks to confirm the default users; Enter answers its default button, Yes.
  box=$(wait_for "^Modifica dei dati$" | head -1)
  xdotool windowfocus --sync "$box" key Return
  main=$(wait_for "^Velastro Desk$" | head -1)
  sleep 1
  import -window root "$OUT"
  # The "Quivane" menu open over the window.
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 160 10 click 1
  sleep 1
  import -window root "${OUT%.png}-menu.png"
  kill "$app"
  wait "$app" || true
  "$TOOLS/sample_tables"
  "$TOOLS/form_screenshots" "$(dirname "$OUT")"
'
echo "$out"
