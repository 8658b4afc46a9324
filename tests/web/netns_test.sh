#!/usr/bin/env bash
# What a phone sees: the site opened by a non-loopback address.
#   netns_test.sh BIN_DIR [SITE_DIR]
# Makes a network namespace of its own joined to this one by a veth pair (10.213.N.1 here,
# 10.213.N.2 there), starts solvane-server inside it serving tests/web/fixtures on 10.213.N.2,
# and opens the page from headless Chromium in this namespace:
# - over plain HTTP the address is not a secure context: the page loads and reaches the API,
#   but window.isSecureContext and crossOriginIsolated are false (the isolation headers are
#   ignored), as on a phone on the same network;
# - over HTTPS, with a certificate for 10.213.N.2 from a throwaway CA made here with openssl
#   (the browser trusts it by its key: --ignore-certificate-errors-spki-list), the page is
#   secure and cross-origin isolated, and shared memory reaches a worker.
# With SITE_DIR (the web build's site folder) the app itself is opened the same two ways: over
# plain HTTP its page reports the browser unsupported (no isolation, no shared memory), over
# HTTPS it plays tests/e2e/onboarding.scn against that server.
# Needs root (ip netns); without it the test says so and fails.
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
site=""
if [ $# -ge 2 ]; then
  site=$(cd "$2" && pwd)
  [ -f "$site/index.html" ] || { echo "netns_test: no web app at $site (index.html missing)" >&2; exit 1; }
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "netns_test: making a network namespace (ip netns add, veth) needs root; run the web tests as root" >&2
  exit 1
fi
command -v ip >/dev/null || { echo "netns_test: ip (iproute2) is missing: scripts/deps.sh" >&2; exit 1; }
command -v openssl >/dev/null || { echo "netns_test: openssl is missing: scripts/deps.sh" >&2; exit 1; }

# A /30 of 10.213.0.0/16 that no route of this machine uses yet.
n=$(( $$ % 250 + 1 ))
for _ in $(seq 1 250); do
  ip -4 route show | grep -q "^10\.213\.$n\." || break
  n=$(( n % 250 + 1 ))
done
ns=solvane-web-$$
host_if=svw$$h
ns_if=svw$$n
host_ip=10.213.$n.1
ns_ip=10.213.$n.2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  ip netns del "$ns" 2>/dev/null || true
  ip link del "$host_if" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns"
ip link add "$host_if" type veth peer name "$ns_if"
ip link set "$ns_if" netns "$ns"
ip addr add "$host_ip/30" dev "$host_if"
ip link set "$host_if" up
ip -n "$ns" addr add "$ns_ip/30" dev "$ns_if"
ip -n "$ns" link set "$ns_if" up
ip -n "$ns" link set lo up

# Starts the server inside the namespace on ns_ip, serving the folder ROOT, and leaves its base
# URL in WORK/LABEL.url. Extra NAME=VALUE arguments go to its environment (settings).
start_server() {
  local label=$1 root=$2
  shift 2
  local log="$work/$label.log"
  env "$@" ip netns exec "$ns" "$bin/solvane-server" --listen "$ns_ip:0" --data "$work/$label-data" \
    --content-root "$bin/../release" --web-root "$root" >"$log" 2>&1 </dev/null &
  pids+=($!)
  local url=""
  for _ in $(seq 1 200); do
    url=$(grep -Eo 'listening on https?://[0-9.:]*' "$log" | head -1 | sed 's/listening on //') || true
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { cat "$log" >&2; echo "netns_test: the $label server did not start" >&2; return 1; }
  echo "$url" >"$work/$label.url"
}

failures=0
cases=0
# expect_page LABEL URL EXPECTED_STATUS PATTERN [BROWSER_OPTION...]: the page's exit status and
# one line its console must show.
expect_page() {
  local label=$1 url=$2 want=$3 pattern=$4
  shift 4
  local out="$work/case.out" status=0
  cases=$((cases + 1))
  node "$here/browser_run.mjs" "$url" --mobile --timeout 120 "$@" >"$out" 2>&1 || status=$?
  if [ "$status" -eq "$want" ] && grep -qE "$pattern" "$out"; then
    echo "ok: $label"
  else
    echo "FAILED: $label (status $status, wanted $want and a line matching /$pattern/)"
    sed 's/^/  | /' "$out"
    failures=$((failures + 1))
  fi
}

start_server plain "$here/fixtures"
plain=$(cat "$work/plain.url")
case "$plain" in http://10.213.*) ;; *) echo "netns_test: unexpected address $plain" >&2; exit 1 ;; esac
expect_page "plain HTTP by a network address is neither secure nor isolated" \
  "$plain/?expect=insecure" 0 "^secure=false isolated=false shared_memory=false$"
# The page itself asking for isolation there fails: that is what a phone over plain HTTP gets.
expect_page "plain HTTP by a network address cannot be isolated" \
  "$plain/?expect=isolated" 1 "^check failed: a secure context, cross-origin isolation"

# A throwaway CA and a certificate for the namespace's address.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Solvane test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.crt" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=$ns_ip" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$ns_ip" >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/server.ext" -out "$work/server.crt" 2>/dev/null
spki=$(openssl x509 -in "$work/server.crt" -pubkey -noout | openssl pkey -pubin -outform der |
  openssl dgst -sha256 -binary | base64)

start_server tls "$here/fixtures" SOLVANE_SERVER_TLS_CERT="$work/server.crt" SOLVANE_SERVER_TLS_KEY="$work/server.key"
tls=$(cat "$work/tls.url")
case "$tls" in https://10.213.*) ;; *) echo "netns_test: unexpected address $tls" >&2; exit 1 ;; esac
expect_page "HTTPS by a network address is secure and isolated" \
  "$tls/?expect=isolated" 0 "^worker shared=true value=42$" \
  --chromium-arg "--ignore-certificate-errors-spki-list=$spki"
# Without trusting the certificate the page does not load at all.
expect_page "HTTPS with an untrusted certificate does not load" "$tls/" 125 "did not load"

if [ -n "$site" ]; then
  start_server app-plain "$site"
  expect_page "the app over plain HTTP by a network address says the browser lacks isolation" \
    "$(cat "$work/app-plain.url")/" 125 "lacks: .*cross-origin isolated"
  start_server app-tls "$site" SOLVANE_SERVER_TLS_CERT="$work/server.crt" SOLVANE_SERVER_TLS_KEY="$work/server.key"
  expect_page "the app over HTTPS by a network address plays onboarding" \
    "$(cat "$work/app-tls.url")/?args=--script%20/e2e/onboarding.scn%20--speed%2020" 0 \
    "^solvane exited with status 0$" --route "/e2e=$here/../e2e" \
    --chromium-arg "--ignore-certificate-errors-spki-list=$spki"
fi

if [ "$failures" -ne 0 ]; then echo "netns_test: $failures of $cases cases failed"; exit 1; fi
echo "netns_test: every case held"
