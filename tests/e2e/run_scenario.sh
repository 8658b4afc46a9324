#!/usr/bin/env bash
# Runs one scenario script headless on a fresh data folder: run_scenario.sh BIN_DIR SCRIPT
# [APP OPTION...] (options such as "--device notch" go to the app as they are).
# When the server program exists it is started on a free loopback port with its own fresh
# data folder and the app talks to it (unless the script says "# server: none"). A neighbour SCRIPT%.scn.check.sh, when present, runs
# afterwards with the app's data folder as its argument. Lines "# env: NAME=VALUE" set the
# app's environment (configuration switches such as SOLVANE_VOICE_ENABLED=1).
set -euo pipefail
bin=$1
script=$2
shift 2
work=$(mktemp -d)
trap 'kill ${server_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
args=(--headless --data "$work/app" --script "$script" --speed 20 --screenshot-on-exit "$work/last.png")
while IFS= read -r setting; do export "${setting#\# env: }"; done < <(grep '^# env: [A-Z_][A-Z0-9_]*=' "$script" || true)
# A script whose text holds "# server: none" runs with no server at all (offline cases).
if [ -x "$bin/solvane-server" ] && ! grep -q "^# server: none" "$script"; then
  "$bin/solvane-server" --listen 127.0.0.1:0 --data "$work/server" --content-root "$bin/../release" >"$work/server.log" 2>&1 &
  server_pid=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(grep -o 'listening on http://[0-9.:]*' "$work/server.log" | head -1 | sed 's/listening on //') || true
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { cat "$work/server.log" >&2; echo "server did not start" >&2; exit 1; }
  args+=(--server "$url/")
elif grep -q "^# server: none" "$script"; then
  args+=(--server "http://127.0.0.1:9/")  # nothing listens there: every request is refused
fi
"$bin/solvane" "${args[@]}" "$@"
check="${script%.scn}.check.sh"
if [ -x "$check" ]; then "$check" "$work/app"; fi
