#!/usr/bin/env bash
# Runs one scenario script headless on a fresh data folder:
#   run_scenario.sh BIN_DIR SCRIPT [APP_OPTION...]
# (extra options go to the app, e.g. --speed 1 or --device tablet; the default speed is 20).
# When the server program exists it is started on a free loopback port with its own fresh
# data folder and the app talks to it (unless the script says "# server: none"); the
# script's `server stop` / `server start` stop it and start it again on the same port and
# data (through server_control.sh). A neighbour SCRIPT%.scn.setup.sh, when present, runs
# first with the app's (still empty) data folder as its argument, to leave files there as an
# earlier run would have; a neighbour SCRIPT%.scn.check.sh runs afterwards with the app's data
# folder and the program folder as its arguments. Lines "# env: NAME=VALUE" set the
# app's environment (configuration switches such as SOLVANE_VOICE_ENABLED=1); lines
# "# args: OPTION..." add app options (e.g. --seed 5). The app runs in the scenario's work
# folder, so a relative `dump FILE` or `screenshot FILE` lands next to the data folder (the
# check script finds it at "$1/../FILE").
set -euo pipefail
bin=$(cd "$1" && pwd)
script=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
stop_server() { "$here/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true; }
trap 'stop_server; rm -rf "$work"' EXIT
args=(--headless --data "$work/app" --script "$script" --speed 20 --screenshot-on-exit "$work/last.png")
while IFS= read -r setting; do export "${setting#\# env: }"; done < <(grep '^# env: [A-Z_][A-Z0-9_]*=' "$script" || true)
while IFS= read -r line; do
  read -r -a extra <<<"${line#\# args: }"
  args+=("${extra[@]}")
done < <(grep '^# args: ' "$script" || true)
# A script whose text holds "# server: none" runs with no server at all (offline cases).
if [ -x "$bin/solvane-server" ] && ! grep -q "^# server: none" "$script"; then
  "$here/server_control.sh" "$work" "$bin" start
  # `server stop` / `server start` in the script run this program with that word.
  printf '#!/bin/sh\nexec "%s" "%s" "%s" "$1"\n' "$here/server_control.sh" "$work" "$bin" >"$work/server-control"
  chmod +x "$work/server-control"
  args+=(--server "$(cat "$work/server.url")/" --server-control "$work/server-control")
elif grep -q "^# server: none" "$script"; then
  args+=(--server "http://127.0.0.1:9/")  # nothing listens there: every request is refused
fi
setup="${script%.scn}.setup.sh"
if [ -x "$setup" ]; then mkdir -p "$work/app" && "$setup" "$work/app"; fi
(cd "$work" && "$bin/solvane" "${args[@]}" "$@")
check="${script%.scn}.check.sh"
if [ -x "$check" ]; then "$check" "$work/app" "$bin"; fi
