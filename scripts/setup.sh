#!/usr/bin/env bash
# Installs what the build and the tests need (Debian), configures and builds into build/.
# With --packages it only installs; given target names, it builds only those.
# Usage: scripts/setup.sh [--packages | target...]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libsodium-dev qpdf libqpdf-dev poppler-utils mupdf-tools ghostscript libxml2-utils xxd python3
  fonts-liberation fonts-urw-base35 clang openssl libssl-dev locales libhpdf-dev
  fonts-dejavu-core python3-fonttools libacl1-dev acl
  libcairo2-dev libdeflate-dev libgif-dev python3-pil imagemagick
  time qt6-base-dev xvfb xauth twm xdotool zint libzint-dev zbar-tools
  libwmf-bin librsvg2-bin netpbm ccache nodejs
  default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
  gnuplot-doc asymptote-doc r-doc-pdf)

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

# The fuzzer and sanitizer runtime of the machine's own clang (its major version), not a pinned one.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
runtime="libclang-rt-${clang_major}-dev"
if ! dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$runtime" ||
    { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
      --no-install-recommends "$runtime"; }
fi

# A locale with a decimal comma, for the tests that check numbers are written with ".".
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO localedef -i it_IT -f UTF-8 it_IT.UTF-8 || true
fi

[ "${1:-}" = --packages ] && exit 0

JOBS=${QORM_JOBS:-$(nproc)}
# Warnings do not fail this build, even in a tree that scripts/test.sh configured before: a
# newer compiler's new warning must not keep anyone from building the programs.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QORM_CMAKE_ARGS:-} >/dev/null
cmake --build build -j "$JOBS" ${1:+--target "$@"}
