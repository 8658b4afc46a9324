#!/usr/bin/env bash
# The app in a real window on a virtual display (Xvfb), driven by real key events (xdotool)
# and the desktop clipboard (xclip): a paste from the desktop, a cut back to it, undo,
# Escape ending an edit and closing a pop-up, Tab and Return, an arrow key liking a card.
# real-window.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh)"; exit 77; }
done
work=$(mktemp -d)
display=""
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  "$e2e/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${KEEP_REAL_WINDOW_RUN:-}" ]; then echo "run kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
# A free display number.
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display"; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
"$e2e/server_control.sh" "$work" "$bin" start
sed "s|@DIR@|$work|g" "$here/real-window.scn.in" >"$work/real-window.scn"
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$bin/solvane" --data "$work/app" --server "$(cat "$work/server.url")/" \
  --script "$work/real-window.scn" --speed 1 >"$work/app.log" 2>&1 &
app_pid=$!

fail() { echo "real window: $*"; tail -20 "$work/app.log"; exit 1; }
await() {  # waits for a marker screenshot (or the app's end)
  for _ in $(seq 1 1800); do
    [ -f "$work/$1" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before $1"
    sleep 0.1
  done
  fail "no $1 within three minutes"
}
keys() {  # real key events to the app's window
  local wid
  wid=$(xdotool search --sync --pid "$app_pid" | head -1)
  xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
  xdotool key --delay 80 "$@"
  sleep 0.3
}

await 1-focused.png
printf 'Desktop Mika' | xclip -selection clipboard  # serves it until another owner takes over
sleep 0.5
keys ctrl+v
await 2-pasted.png
keys shift+Home ctrl+x
sleep 0.5
got=$(xclip -selection clipboard -o 2>/dev/null || true)
[ "$got" = "Desktop Mika" ] || fail "the cut left \"$got\" on the desktop clipboard"
keys ctrl+z Escape
await 3-edit-ended.png
keys Tab Tab
await 3b-focus-ring.png
keys Return
await 4-profile.png
keys Escape
await 5-seeds.png
keys Right
wait "$app_pid" || fail "the scenario failed"
app_pid=""
grep -q "passed" "$work/app.log" || fail "the scenario did not pass"
echo "real window: paste, cut, undo, Escape, Tab, Return and an arrow key worked"
