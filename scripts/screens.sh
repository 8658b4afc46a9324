#!/usr/bin/env bash
# Renders every screen on each device profile and lays the screenshots out in one contact
# sheet per device: build/screens/contact-DEVICE.png (the single screenshots stay in
# build/screens/DEVICE/). It plays the tour tests/e2e/screens.scn and the scenarios that
# reach the screens the tour does not (a character offline and her date in story-gems.scn,
# the level-up in intimacy.scn), each headless against a fresh backend and data folder
# (through tests/e2e/run_scenario.sh), taking a screenshot at each "# shot NAME.png" line;
# overlapping texts or buttons are reported on the way instead of stopping the run. The
# cut-outs of a device (notch, gesture bar) are shaded on its sheet.
#   scripts/screens.sh [DEVICE...]   (default: phone notch tablet)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/solvane ] && [ -x build/bin/solvane-contact-sheet ] || scripts/build.sh
BIN=build/bin
OUT=build/screens
TOURS=(screens story-gems intimacy)
devices=("$@")
[ ${#devices[@]} -gt 0 ] || devices=(phone notch tablet)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp}
export SOLVANE_OVERLAP_REPORT_ONLY=1
status=0
for device in "${devices[@]}"; do
  dir="$OUT/$device"
  rm -rf "$dir" && mkdir -p "$dir"
  echo "== $device"
  for tour in "${TOURS[@]}"; do
    work=$(mktemp -d)
    # The copy keeps the scenario's "# args:"/"# env:" lines; its checks are not run here.
    sed "s|^# shot \(.*\)|screenshot $PWD/$dir/\1|" "tests/e2e/$tour.scn" >"$work/$tour.scn"
    if ! tests/e2e/run_scenario.sh "$BIN" "$work/$tour.scn" --device "$device" 2>"$work/app.log"; then
      status=1
      echo "$tour did not finish on $device:" >&2
      grep -v '^\[' "$work/app.log" | tail -5 >&2 || true
    fi
    grep -A40 'overlap(s) in' "$work/app.log" | grep -E 'overlap|reaches|^  ' || true
    rm -rf "$work"
  done
  "$BIN/solvane-contact-sheet" --device "$device" "$OUT/contact-$device.png" "Solvane screens: $device" "$dir"/*.png
  echo "$OUT/contact-$device.png"
done
exit $status
