#!/usr/bin/env bash
# Renders every main screen on each device profile and lays the screenshots out in one
# contact sheet per device: build/screens/contact-DEVICE.png (the single screenshots stay in
# build/screens/DEVICE/). It plays tests/e2e/screens.scn headless against a fresh backend
# and data folder, taking a screenshot at each of its "# shot NAME.png" lines; overlapping
# texts or buttons are reported on the way instead of stopping the run. The cut-outs of a
# device (notch, gesture bar) are shaded on its sheet.
#   scripts/screens.sh [DEVICE...]   (default: phone notch tablet)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/solvane ] && [ -x build/bin/solvane-contact-sheet ] || scripts/build.sh
BIN=build/bin
OUT=build/screens
devices=("$@")
[ ${#devices[@]} -gt 0 ] || devices=(phone notch tablet)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}
export SOLVANE_OVERLAP_REPORT_ONLY=1
status=0
for device in "${devices[@]}"; do
  work=$(mktemp -d)
  dir="$OUT/$device"
  rm -rf "$dir" && mkdir -p "$dir"
  sed "s|^# shot \(.*\)|screenshot $PWD/$dir/\1|" tests/e2e/screens.scn >"$work/screens.scn"
  "$BIN/solvane-server" --listen 127.0.0.1:0 --data "$work/server" --content-root build/release >"$work/server.log" 2>&1 &
  server=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(grep -o 'listening on http://[0-9.:]*' "$work/server.log" | head -1 | sed 's/listening on //') || true
    [ -n "$url" ] && break
    sleep 0.05
  done
  if [ -z "$url" ]; then cat "$work/server.log" >&2; echo "the server did not start" >&2; exit 1; fi
  echo "== $device"
  if ! "$BIN/solvane" --headless --device "$device" --data "$work/app" --server "$url/" --script "$work/screens.scn" \
      --speed 20 2>"$work/app.log"; then
    status=1
    grep -v '^\[' "$work/app.log" | tail -5 >&2 || true
  fi
  grep -A40 'overlap(s) in' "$work/app.log" | grep -E 'overlap|reaches|^  ' || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  "$BIN/solvane-contact-sheet" --device "$device" "$OUT/contact-$device.png" "Solvane screens: $device" "$dir"/*.png
  echo "$OUT/contact-$device.png"
  rm -rf "$work"
done
exit $status
