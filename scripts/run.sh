#!/usr/bin/env bash
# Installs what is missing, builds, packs the content, starts the backend on loopback and
# opens the app in a phone-shaped window. Extra arguments go to the app (e.g. --device notch).
# With no display it explains how to run headless instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BIN=build/bin
DATA=${SOLVANE_DATA:-$HOME/.local/share/solvane}
SERVER_DATA=${SOLVANE_SERVER_DATA:-$HOME/.local/share/solvane-server}
mkdir -p "$DATA" "$SERVER_DATA"

SERVER_URL=""
if [ -x "$BIN/solvane-server" ]; then
  log=$(mktemp)
  "$BIN/solvane-server" --listen 127.0.0.1:0 --data "$SERVER_DATA" --content-root build/release >"$log" 2>&1 &
  SERVER_PID=$!
  trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    SERVER_URL=$(grep -o 'listening on http://[0-9.:]*' "$log" | head -1 | sed 's/listening on //') || true
    [ -n "$SERVER_URL" ] && break
    kill -0 $SERVER_PID 2>/dev/null || { cat "$log" >&2; echo "the server did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "server: $SERVER_URL (log: $log)"
fi

ARGS=(--data "$DATA")
[ -n "$SERVER_URL" ] && ARGS+=(--server "$SERVER_URL/")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # No display: play a new player's first look headless against the running server instead
  # (onboarding, the daily reward), and leave a screenshot of the main screen taken once its
  # pictures have loaded. Extra arguments (e.g. --device tablet) go to the app here too.
  demo=$(mktemp -d)
  echo "No display found: running a headless demo (onboarding) instead."
  SDL_VIDEODRIVER=offscreen "$BIN/solvane" --headless --data "$demo" ${SERVER_URL:+--server "$SERVER_URL/"} \
    --script tests/e2e/first-look.scn --speed 20 --screenshot-on-exit "$demo/main.png" "$@"
  echo "Screenshot of the main screen: $demo/main.png"
  echo "For the window, run scripts/run.sh from a desktop session (or under xvfb-run)."
  exit 0
fi
"$BIN/solvane" "${ARGS[@]}" "$@"
