#!/usr/bin/env bash
# run_web_scenario.sh with the fixture page standing in for the app:
#   runner_test.sh BIN_DIR
# the options reach the page (the script's own "# args:" and "# env:", "# server: none" as an
# unreachable server), the script is fetched from the page's origin, the server-side check runs on the
# server's data (the fixture never logs in, so onboarding's check must fail), and a scenario
# that prepares the app's data folder is refused.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
e2e=$(cd "$here/../e2e" && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# scenario | extra app options | status | a line of the output
cases=(
  "first-launch-offline|--device notch|0|^args=\[\"--script\",\"/e2e/first-launch-offline.scn\",\"--speed\",\"20\",\"--server\",\"http://127.0.0.1:9/\",\"--device\",\"notch\"\]$"
  "first-launch-offline||0|^script /e2e/first-launch-offline.scn: 200 #"
  "device-settings||0|^env=\[\"SOLVANE_LANGUAGE=Japanese\",\"SOLVANE_SIM_COUNTRY=HK\",\"SOLVANE_ANALYTICS_URL=http://127.0.0.1:9/\"\]$"
  "device-settings||0|device-settings.check.sh reads the app's data folder, which lives in the browser: not run"
  "three-matches||0|^args=\[\"--script\",\"/e2e/three-matches.scn\",\"--speed\",\"20\",\"--seed\",\"[0-9]+\"\]$"
  "onboarding||1|AssertionError: \[\]"
  "field-reports||2|its setup script prepares the app's data folder"
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name options want pattern <<<"$entry"
  read -r -a opts <<<"$options"
  status=0
  "$here/run_web_scenario.sh" "$here/fixtures" "$bin" "$e2e/$name.scn" "${opts[@]}" >"$out" 2>&1 || status=$?
  if [ "$status" -eq "$want" ] && grep -qE "$pattern" "$out"; then
    echo "ok: $name $options"
  else
    echo "FAILED: $name $options (status $status, wanted $want and a line matching /$pattern/)"
    sed 's/^/  | /' "$out"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then echo "runner_test: $failures case(s) failed"; exit 1; fi
echo "runner_test: every case held"
