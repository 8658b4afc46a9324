#!/usr/bin/env bash
# Installs what is missing, builds, packs the content, starts the backend on loopback and
# opens the app in a phone-shaped window. Extra arguments go to the app (e.g. --device notch).
# With no display it explains how to run headless instead.
# When the web build's site folder exists (SOLVANE_WEB_ROOT, default build-web/site), the server
# serves it too, on every interface at SOLVANE_WEB_PORT (default 8080), and the addresses to
# open on a phone on the same network are printed; with SOLVANE_SERVER_TLS_CERT and
# SOLVANE_SERVER_TLS_KEY set the server speaks HTTPS only and the addresses are https://.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BIN=build/bin
DATA=${SOLVANE_DATA:-$HOME/.local/share/solvane}
SERVER_DATA=${SOLVANE_SERVER_DATA:-$HOME/.local/share/solvane-server}
mkdir -p "$DATA" "$SERVER_DATA"

WEB_ROOT=${SOLVANE_WEB_ROOT:-}
[ -z "$WEB_ROOT" ] && [ -f build-web/site/index.html ] && WEB_ROOT=build-web/site
LISTEN=127.0.0.1:0
SERVER_OPTIONS=()
if [ -n "$WEB_ROOT" ]; then
  # A phone reaches the site over the network: listen on every interface, on a port to remember.
  LISTEN=0.0.0.0:${SOLVANE_WEB_PORT:-8080}
  SERVER_OPTIONS+=(--web-root "$WEB_ROOT")
fi

SERVER_URL=""
if [ -x "$BIN/solvane-server" ]; then
  log=$(mktemp)
  "$BIN/solvane-server" --listen "$LISTEN" --data "$SERVER_DATA" --content-root build/release \
    "${SERVER_OPTIONS[@]}" >"$log" 2>&1 &
  SERVER_PID=$!
  trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    SERVER_URL=$(grep -Eo 'listening on https?://[0-9.:]*' "$log" | head -1 | sed 's/listening on //') || true
    [ -n "$SERVER_URL" ] && break
    kill -0 $SERVER_PID 2>/dev/null || { cat "$log" >&2; echo "the server did not start" >&2; exit 1; }
    sleep 0.1
  done
  # The app on this machine talks to it over loopback.
  SERVER_URL=${SERVER_URL/0.0.0.0/127.0.0.1}
  echo "server: $SERVER_URL (log: $log)"
  if [ -n "$WEB_ROOT" ]; then
    scheme=${SERVER_URL%%://*}
    port=${SERVER_URL##*:}
    echo "web app ($WEB_ROOT): $SERVER_URL/ in a browser on this machine"
    addresses=$(ip -4 -o addr show scope global 2>/dev/null | awk '{print $4}' | cut -d/ -f1 || true)
    if [ -n "$addresses" ]; then
      echo "on a phone on the same network, open:"
      for a in $addresses; do echo "  $scheme://$a:$port/"; done
    else
      echo "no network address found for a phone to reach this machine"
    fi
    if [ "$scheme" = http ]; then
      echo "(plain HTTP: a phone's browser ignores the isolation headers there and the app cannot"
      echo " start its threads; serve over TLS as the README's \"Serving the web app to a phone\" shows)"
    fi
  fi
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
  if [ -n "$WEB_ROOT" ] && [ -n "${SERVER_PID:-}" ]; then
    echo "Serving the web app at the addresses above until Ctrl-C."
    wait "$SERVER_PID"
  fi
  exit 0
fi
"$BIN/solvane" "${ARGS[@]}" "$@"
