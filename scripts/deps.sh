#!/usr/bin/env bash
# Installs the Debian 12 packages Solvane builds and runs with. As root it runs apt-get;
# otherwise it prints the line to run and fails if anything is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libfontconfig-dev libfribidi-dev libharfbuzz-dev libharfbuzz-bin
  fonts-noto-core fonts-noto-color-emoji fonts-noto-cjk
  xvfb xdotool xclip x11-utils desktop-file-utils libnotify-dev dunst
  nlohmann-json3-dev libfmt-dev libsqlite3-dev libcurl4-openssl-dev
  libespeak-ng-dev espeak-ng-data libmp3lame-dev libboost-dev libssl-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev libzstd-dev
  openssl wrk curl systemd
  python3-jsonschema graphviz
  chromium iproute2
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
