#!/usr/bin/env bash
# Writes the site folder BUILD_DIR/site from a finished web build: the page and the app's
# program files (solvane.js, solvane.wasm, solvane.worker.js, solvane.data).
set -euo pipefail
BUILD_DIR=$1
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BIN=$BUILD_DIR/bin
SITE=$BUILD_DIR/site
rm -rf "$SITE.new"
mkdir -p "$SITE.new"
cp "$ROOT/web/index.html" "$SITE.new/index.html"
for f in solvane.js solvane.wasm solvane.worker.js solvane.data; do
  [ -f "$BIN/$f" ] || { echo "web: $BIN/$f is missing" >&2; exit 1; }
  cp "$BIN/$f" "$SITE.new/$f"
done
rm -rf "$SITE"
mv "$SITE.new" "$SITE"
