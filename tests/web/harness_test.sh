#!/usr/bin/env bash
# The browser harness against the fixture page (tests/web/fixtures) served by solvane-server:
#   harness_test.sh BIN_DIR
# One server serves a copy of the fixture as its web_root (started through
# tests/e2e/server_control.sh, so the page can stop and start it); the copy has a gzip-compressed
# fixture.js beside the plain one, whose text differs by one line the page then logs, so the
# browser is seen taking and decoding the compressed copy. Another server serves the fixture
# files as plain content, without web_root. Each case opens a URL with browser_run.mjs options and wants an exit status and one
# console line.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
e2e=$(cd "$here/../e2e" && pwd)
[ -d "$here/node_modules/playwright-core" ] || { echo "playwright-core is not installed: run scripts/web-test-deps.sh" >&2; exit 1; }
work=$(mktemp -d)
plain_pid=""
cleanup() {
  "$e2e/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true
  [ -n "$plain_pid" ] && kill "$plain_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$here/fixtures" "$work/site"
{ cat "$here/fixtures/fixture.js"; echo 'console.log("served compressed");'; } | gzip -9 >"$work/site/fixture.js.gz"
SOLVANE_SERVER_WEB_ROOT="$work/site" "$e2e/server_control.sh" "$work" "$bin" start
web=$(cat "$work/server.url")
printf '#!/bin/sh\nSOLVANE_SERVER_WEB_ROOT="%s" exec "%s" "%s" "%s" "$1"\n' \
  "$work/site" "$e2e/server_control.sh" "$work" "$bin" >"$work/control"
chmod +x "$work/control"

"$bin/solvane-server" --listen 127.0.0.1:0 --data "$work/plain-data" --content-root "$here/fixtures" \
  >"$work/plain.log" 2>&1 </dev/null &
plain_pid=$!
plain=""
for _ in $(seq 1 200); do
  plain=$(grep -o 'listening on http://[0-9.:]*' "$work/plain.log" | sed 's/listening on //') || true
  [ -n "$plain" ] && break
  sleep 0.05
done
[ -n "$plain" ] || { cat "$work/plain.log" >&2; exit 1; }

# server | URL path and query | browser_run options (WORK = this run's folder) | status | console line
cases=(
  "web|/?status=7||7|^solvane exited with status 7$"
  "web|/?status=0||0|^checks: ok$"
  "web|/||0|^served compressed$"
  "web|/?expect=isolated|--mobile|0|^worker shared=true value=42$"
  "web|/|--mobile|0|^screen=390x844 dpr=3 touch=true$"
  "web|/||0|touch=false$"
  "web|/?throw=1||125|^page error: Error: fixture asked to throw"
  "web|/?hang=1|--timeout 3|124|no exit within 3 s"
  "web|/?unsupported=1|--timeout 30|125|the page says this browser lacks: a cross-origin isolated page$"
  "web|/missing.html||125|answered 404"
  "web|/?args=--script%20/e2e/onboarding.scn%20--speed%2020|--route /e2e=$e2e|0|^script /e2e/onboarding.scn: 200 #"
  "web|/?sw=1&args=--script%20/e2e/onboarding.scn|--route /e2e=$e2e|0|^script /e2e/onboarding.scn: 200 \(via service-worker\) #"
  "web|/?args=--script%20/e2e/nothing.scn|--route /e2e=$e2e|1|^script /e2e/nothing.scn: 404"
  "web|/?args=--script%20/e2e/..%252Fweb%252Fpackage.json|--route /e2e=$e2e|1|^script .*: 404"
  "web|/?control=1|--server-control WORK/control|0|^server control: stop=0 during=unreachable start=0 after=ok$"
  "web|/?control=1||1|^check failed: the harness's server control$"
  "web|/|--mobile --screenshot WORK/shot.png|0|^checks: ok$"
  "web|/?remember=kept|--user-data-dir WORK/profile|0|^remembered=null$"
  "web|/|--user-data-dir WORK/profile|0|^remembered=kept$"
  "web|/|--mobile|0|^remembered=null$"
  "web|/|--browser /nonexistent/chromium|126|no Chromium found"
  "plain|/index.html?expect=isolated||1|^check failed: cross-origin isolation"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r server target options want pattern <<<"$entry"
  base=$web
  [ "$server" = plain ] && base=$plain
  read -r -a opts <<<"${options//WORK/$work}"
  out="$work/case.out"
  status=0
  node "$here/browser_run.mjs" "$base$target" "${opts[@]}" >"$out" 2>&1 || status=$?
  if [ "$status" -eq "$want" ] && grep -qE "$pattern" "$out"; then
    echo "ok: $server $target $options"
  else
    echo "FAILED: $server $target $options (status $status, wanted $want and a line matching /$pattern/)"
    sed 's/^/  | /' "$out"
    failures=$((failures + 1))
  fi
done

# The mobile screenshot is the phone's full resolution: 390 × 844 at 3 device pixels each.
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
  "$work/shot.png" 2>/dev/null || echo none)
if [ "$size" = 1170x2532 ]; then
  echo "ok: mobile screenshot $size"
else
  echo "FAILED: mobile screenshot is $size, wanted 1170x2532"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then echo "harness_test: $failures case(s) failed"; exit 1; fi
echo "harness_test: every case held"
