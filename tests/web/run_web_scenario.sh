#!/usr/bin/env bash
# Runs one scenario script in the web build, in headless Chromium, on a fresh profile:
#   run_web_scenario.sh SITE_DIR BIN_DIR SCRIPT [APP_OPTION...]
# The browser-side twin of tests/e2e/run_scenario.sh. A fresh test server (BIN_DIR's
# solvane-server, its own data folder, a free loopback port) serves the site folder SITE_DIR at
# "/" beside the API and the content; the page is opened with the app's options in its query
# (?args=--script /e2e/NAME.scn --speed 20 ...), and the folder of SCRIPT is answered under
# /e2e/ by the harness, so the page fetches the script from its own origin. The page runs as a
# phone (mobile emulation); the run ends with the app's exit status (124 on a time-out, 125
# when the page throws).
#
# What the script's header lines mean here:
# - "# args: OPTION...": added to the app's options, after SCRIPT's and before APP_OPTIONs.
# - "# env: NAME=VALUE": the app has no environment in a browser; the pairs travel in the
#   query as env=NAME=VALUE (space-separated, like args) for the page to apply.
# - "# server: none": the site is still served (the page must come from somewhere), but the
#   app is pointed at a port where nothing listens, so every API request is refused.
# - `server stop` / `server start`: the page calls window.solvaneServerControl("stop"|"start"),
#   which the harness answers by stopping or starting this server on the same port and data.
# - A SCRIPT%.scn.setup.sh prepares the app's data folder, which lives in the browser: such a
#   scenario cannot run here (exit 2).
# - Checks: tests/web/checks/NAME.check.sh runs afterwards when present, with the same
#   arguments as the native check (an empty app folder WORK/app whose ../server is the server's
#   data folder, and BIN_DIR): it may read only the server's side. The native check
#   (SCRIPT%.scn.check.sh) reads the app's data folder, so it is not run; the run says so.
# Settings: SOLVANE_WEB_TIMEOUT (seconds, default 540), SOLVANE_WEB_BROWSER_OPTIONS (more
# browser_run.mjs options, e.g. "--browser /opt/chromium/chrome"), SOLVANE_WEB_KEEP=1 keeps
# the work folder (screenshot last.png, server.log) and prints it.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: run_web_scenario.sh SITE_DIR BIN_DIR SCRIPT [APP_OPTION...]" >&2; exit 2; }
site=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
script=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
shift 3
here=$(cd "$(dirname "$0")" && pwd)
e2e=$(cd "$here/../e2e" && pwd)
name=$(basename "$script" .scn)
[ -f "$site/index.html" ] || { echo "no web app at $site (index.html missing): build it with scripts/web.sh" >&2; exit 1; }
[ -x "$bin/solvane-server" ] || { echo "no $bin/solvane-server: build the server first" >&2; exit 1; }
[ -d "$here/node_modules/playwright-core" ] || { echo "playwright-core is not installed: run scripts/web-test-deps.sh" >&2; exit 1; }
if [ -x "${script%.scn}.setup.sh" ]; then
  echo "$name: its setup script prepares the app's data folder, which lives in the browser; not runnable here" >&2
  exit 2
fi

work=$(mktemp -d)
stop_server() { "$e2e/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true; }
finish() {
  stop_server
  if [ "${SOLVANE_WEB_KEEP:-}" = 1 ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap finish EXIT
mkdir -p "$work/app"  # stays empty: the app's data lives in the browser's storage

# The server reads SOLVANE_SERVER_<KEY> from its environment: the site comes with every start.
export SOLVANE_SERVER_WEB_ROOT="$site"
"$e2e/server_control.sh" "$work" "$bin" start
url=$(cat "$work/server.url")
printf '#!/bin/sh\nexec "%s" "%s" "%s" "$1"\n' "$e2e/server_control.sh" "$work" "$bin" >"$work/server-control"
chmod +x "$work/server-control"

args=(--script "/e2e/$(basename "$script")" --speed 20)
while IFS= read -r line; do
  read -r -a extra <<<"${line#\# args: }"
  args+=("${extra[@]}")
done < <(grep '^# args: ' "$script" || true)
if grep -q "^# server: none" "$script"; then
  args+=(--server "http://127.0.0.1:9/")  # nothing listens there: every request is refused
fi
args+=("$@")
env_pairs=()
while IFS= read -r setting; do env_pairs+=("${setting#\# env: }"); done < <(grep '^# env: [A-Z_][A-Z0-9_]*=' "$script" || true)

query=$(node -e 'const [a, e] = process.argv.slice(1);
  console.log("args=" + encodeURIComponent(a) + (e ? "&env=" + encodeURIComponent(e) : ""));' \
  -- "${args[*]}" "${env_pairs[*]:-}")
read -r -a browser_options <<<"${SOLVANE_WEB_BROWSER_OPTIONS:-}"
status=0
node "$here/browser_run.mjs" "$url/?$query" --mobile --timeout "${SOLVANE_WEB_TIMEOUT:-540}" \
  --route "/e2e=$(dirname "$script")" --server-control "$work/server-control" \
  --screenshot "$work/last.png" "${browser_options[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "$name: the page ended with status $status (server log: $work/server.log)" >&2
  tail -n 20 "$work/server.log" >&2 || true
  exit "$status"
fi

check="$here/checks/$name.check.sh"
if [ -x "$check" ]; then
  "$check" "$work/app" "$bin"
elif [ -x "${script%.scn}.check.sh" ]; then
  echo "$name: $(basename "${script%.scn}.check.sh") reads the app's data folder, which lives in the browser: not run"
fi
