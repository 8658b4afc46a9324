#!/usr/bin/env bash
# Builds the app for the browser: installs the toolchain (Debian's emscripten), fetches the
# libraries' Debian source packages, builds them once into a cache reused by later runs,
# builds the engine and the app with emcmake into build-web/ and writes the site folder
# build-web/site/ (index.html, solvane.js, solvane.wasm, solvane.worker.js, solvane.data;
# SOLVANE_WEB_BUILD names another build folder).
#
#   scripts/web.sh            everything (each phase skips what is already done)
#   scripts/web.sh libs       stop after the libraries
#
# SOLVANE_WEB_CACHE (default ~/.cache/solvane-web) holds the source packages, the built
# libraries and a writable copy of emscripten's cache. WEB_JOBS (default 6) sets the
# parallel jobs. Runs as root or as a user with sudo (for the apt steps only).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
STOP_AFTER=${1:-site}
WEB_CACHE=${SOLVANE_WEB_CACHE:-$HOME/.cache/solvane-web}
WEB_JOBS=${WEB_JOBS:-6}
BUILD_DIR=${SOLVANE_WEB_BUILD:-$ROOT/build-web}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

phase_start=$SECONDS
phase() { # ends the running phase (prints its time) and names the next one
  [ -n "${PHASE:-}" ] && echo "web: $PHASE took $((SECONDS - phase_start)) s"
  PHASE=${1:-}; phase_start=$SECONDS
  [ -n "$PHASE" ] && echo "web: $PHASE"
  return 0
}

# --- packages: the toolchain, and source packages enabled for the machine's own archive ---
phase packages
WEB_PACKAGES=(emscripten nodejs python3 cmake make tcl xz-utils bzip2 ccache)
missing=()
for p in "${WEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# deb-src entries for the same archives and suites as the machine's deb entries.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  src_list=/etc/apt/sources.list.d/solvane-web-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/solvane-web-src.list >/dev/null
  else
    echo "web: no Debian sources list found to derive deb-src entries from" >&2; exit 1
  fi
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- the emscripten environment: node's modules, a writable cache ---
export NODE_PATH=/usr/share/nodejs
export EM_CACHE=$WEB_CACHE/emcache
export EM_FROZEN_CACHE=0
emscripten_version=$(cat /usr/share/emscripten/emscripten-version.txt)
if [ "$(cat "$EM_CACHE/.copied" 2>/dev/null)" != "$emscripten_version" ]; then
  rm -rf "$EM_CACHE"; mkdir -p "$WEB_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  echo "$emscripten_version" >"$EM_CACHE/.copied"
fi
export WEB_CACHE WEB_JOBS
# shellcheck source=scripts/web/libs.sh
source "$ROOT/scripts/web/libs.sh"

phase sources
web_fetch_sources

phase libraries
web_build_libs
[ "$STOP_AFTER" = libs ] && { phase; exit 0; }

# --- the content index files the app reads from its built-in resources: the native packer
# writes them (a native build runs it; here it runs when they are missing or a native build
# folder can bring them up to date) ---
if [ ! -f "$ROOT/content/resources/BuildinFileManifest.json" ] || [ -f "$ROOT/build/CMakeCache.txt" ]; then
  phase "content index (native packer)"
  if [ ! -f "$ROOT/build/CMakeCache.txt" ]; then
    "$ROOT/scripts/deps.sh"
    cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$ROOT/build" -j "$WEB_JOBS" --target solvane-package >/dev/null
fi

# --- the app: engine + client for the browser ---
phase app
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
emcmake cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DSOLVANE_WEB=ON \
  -DSOLVANE_WEB_PREFIX="$WEB_PREFIX" "${launcher[@]}" >"$WEB_CACHE/app-configure.log" 2>&1 ||
  { tail -40 "$WEB_CACHE/app-configure.log"; exit 1; }
cmake --build "$BUILD_DIR" -j "$WEB_JOBS" --target client_startup engine_app
phase link
cmake --build "$BUILD_DIR" -j "$WEB_JOBS" --target solvane

phase site
"$ROOT/scripts/web/site.sh" "$BUILD_DIR"
phase
ls -l "$BUILD_DIR/site"
