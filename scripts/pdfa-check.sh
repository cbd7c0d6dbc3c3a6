#!/usr/bin/env bash
# Writes a PDF/A document whose texts use only TrueType fonts added from Debian's DejaVu and
# Liberation packages, and checks it with the PDF/A-1b validator of Debian's PDFBox (installed
# here when missing, with the Java libraries it needs at run time). Prints the validator's report;
# exits with its status. Usage: scripts/pdfa-check.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

PACKAGES=(default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
  fonts-dejavu-core fonts-liberation)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/pdfa.dws" <<'EOF'
SetPDFa 1
SetDocProperty "Prova PDF/A" "Caratteri TrueType" "Ufficio paghe"
BeginDoc pdfa.pdf
BeginPage
AddFont /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
AddFont /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
AddFont /usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf
AddFont /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf
SetFont "DejaVuSans" 14
DrawText 40 60 "Cedolino di luglio: àèéìòù € 1234"
SetFont "DejaVuSansMono" 14
DrawText 40 100 "Imponibile    1.234,56"
SetFont "LiberationSerifItalic" 14
DrawText 40 140 "Trattamento di fine rapporto"
SetFont "LiberationMono" 14
DrawText 40 180 "Matricola 000123"
EndDoc
EOF
(cd "$work" && "$OLDPWD/$build/bin/dwscript" pdfa.dws >/dev/null)

j=/usr/share/java
cp="$j/preflight.jar:$j/pdfbox2.jar:$j/fontbox2.jar:$j/xmpbox.jar:$j/commons-logging.jar"
cp="$cp:$j/javax.activation.jar:$j/jaxb-api.jar"
java -XX:-UsePerfData -Duser.home="$work" -Dpdfbox.fontcache="$work" -Djava.io.tmpdir="$work" \
  -cp "$cp" org.apache.pdfbox.preflight.Validator_A1b "$work/pdfa.pdf"
