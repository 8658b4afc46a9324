#!/usr/bin/env bash
# solvane-server side by side with a fastify + better-sqlite3 peer of the same durability
# (bench/server/peer: WAL, synchronous=FULL), both pinned to the same two cores and alive for
# the whole run, measured in alternating rounds with wrk (64 connections, 1,000 devices):
#   - gem update (one spend and its ledger entry) and login, requests a second;
#   - /healthz and a static file, one connection each, while 64 others keep the writer busy with
#     gem updates: a health check that waits for the writer shows up here.
# Prints each round and the medians. wrk runs on other cores where there are enough (on a small
# machine it shares them: compare the two within the run, not with other machines).
# Usage: bench/server/run-peer.sh [BUILD_DIR] [DURATION] [ROUNDS]
# Needs wrk (scripts/deps.sh), Node.js 20 and npm (the peer is installed with `npm ci`).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
duration=${2:-10s}
rounds=${3:-3}
for tool in wrk node npm taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
if [ ! -d "$here/peer/node_modules/better-sqlite3" ] || [ "$here/peer/package-lock.json" -nt "$here/peer/node_modules" ]; then
  (cd "$here/peer" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

data=$(mktemp -d /tmp/solvane-peer-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT

# Waits for "listening on URL" in file $1 and prints the URL.
url_of() {
  for _ in $(seq 200); do grep -q '^listening on ' "$1" && break; sleep 0.05; done
  sed -n 's/^listening on //p' "$1" | head -n 1
}

export SOLVANE_SERVER_RATE_LIMIT_DEVICE=0 SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0
export SOLVANE_SERVER_NEW_ACCOUNTS_PER_ADDRESS=0 SOLVANE_SERVER_WELCOMES_PER_ADDRESS=0 \
  SOLVANE_SERVER_AI_REPLIES_PER_ADDRESS=0 SOLVANE_SERVER_MAX_CONNECTIONS_PER_ADDRESS=0
export SOLVANE_SERVER_WELCOME_GEMS=1000000 SOLVANE_SERVER_THREADS=2
export SOLVANE_SERVER_ACCESS_LOG=${SOLVANE_SERVER_ACCESS_LOG:-$data/access.log}
mkdir -p "$data/server/content" "$data/peer"
echo ok >"$data/server/content/ping.txt"
taskset -c 0,1 "$build/bin/solvane-server" --listen 127.0.0.1:0 --data "$data/server" \
  >"$data/server.out" 2>"$data/server.err" &
pids+=($!)
PEER_WELCOME_GEMS=1000000 taskset -c 0,1 node "$here/peer/server.js" "$data/peer" >"$data/peer.out" 2>"$data/peer.err" &
pids+=($!)
server_url=$(url_of "$data/server.out")
peer_url=$(url_of "$data/peer.out")
[ -n "$server_url" ] || { cat "$data/server.err" >&2; exit 1; }
[ -n "$peer_url" ] || { cat "$data/peer.err" >&2; exit 1; }

if [ "$(nproc)" -gt 6 ]; then wrk_cpus=2-5; wrk_threads=4; probe_cpus=6; else wrk_cpus=0-$(($(nproc) - 1)); wrk_threads=1; probe_cpus=$wrk_cpus; fi
export BENCH_DEVICES_PER_THREAD=$((1000 / wrk_threads))
load() {  # load URL SCRIPT DURATION -> requests a second
  taskset -c "$wrk_cpus" wrk -t "$wrk_threads" -c 64 -d "$3" -s "$here/$2" "$1" >"$data/wrk.out" 2>&1
  grep -q '^refused or failed replies: 0$' "$data/wrk.out" || { cat "$data/wrk.out" >&2; echo "failed replies" >&2; exit 1; }
  awk '/^Requests\/sec:/ {printf "%d", $2}' "$data/wrk.out"
}
# probe URL PATH -> "p50 p99" latency in microseconds of one connection asking PATH, while 64
# others send gem updates to URL.
probe() {
  taskset -c "$wrk_cpus" wrk -t "$wrk_threads" -c 64 -d "$duration" -s "$here/gem_update.lua" "$1" >/dev/null 2>&1 &
  local loader=$!
  sleep 1
  taskset -c "$probe_cpus" wrk -t 1 -c 1 -d 3s --timeout 10s --latency "$1$2" >"$data/probe.out" 2>&1
  wait "$loader"
  # "-" when no request of the probe was answered within its 3 s.
  awk 'function us(v) { if (v ~ /us$/) return v + 0; if (v ~ /ms$/) return v * 1000; return v * 1000000 }
       $1 == "50%" {p50 = us($2)} $1 == "99%" {p99 = us($2)}
       END {if (p50 == "") print "- -"; else printf "%d %d\n", p50, p99}' "$data/probe.out"
}
median() { tr ' ' '\n' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The accounts: every device the wrk scripts name logs in once on each side.
devices() {
  for t in $(seq 0 $((wrk_threads - 1))); do
    for i in $(seq 0 $((BENCH_DEVICES_PER_THREAD - 1))); do echo "bench-$t-$i"; done
  done
}
for url in "$server_url" "$peer_url"; do
  devices | xargs -P 8 -I{} curl -sf -o /dev/null -H 'Content-Type: application/json' \
    -d '{"device_id":"{}","ta_id":"ta-{}","gem":0,"tz_offset":2,"app_id":"com.solvane.app","app_version":"1.3.1"}' \
    "$url/api/v1/users/login"
done

echo "server $server_url, peer $peer_url; wrk: $wrk_threads threads on cores $wrk_cpus, 64 connections, $((BENCH_DEVICES_PER_THREAD * wrk_threads)) devices, $duration, $rounds rounds"
printf '%-6s %12s %12s %12s %12s %14s %14s %14s\n' round gem/s peer-gem/s login/s peer-login/s healthz-p50/99 static-p50/99 peer-hz-p50/99
g=() pg=() l=() pl=() h50=() s50=() ph50=()
for r in $(seq "$rounds"); do
  gs=$(load "$server_url" gem_update.lua "$duration"); g+=("$gs")
  gp=$(load "$peer_url" gem_update.lua "$duration"); pg+=("$gp")
  ls=$(load "$server_url" login.lua "$duration"); l+=("$ls")
  lp=$(load "$peer_url" login.lua "$duration"); pl+=("$lp")
  read -r hz50 hz99 < <(probe "$server_url" /healthz); h50+=("$hz50")
  read -r st50 st99 < <(probe "$server_url" /ping.txt); s50+=("$st50")
  read -r pz50 pz99 < <(probe "$peer_url" /healthz); ph50+=("$pz50")
  printf '%-6s %12s %12s %12s %12s %14s %14s %14s\n' "$r" "$gs" "$gp" "$ls" "$lp" \
    "${hz50}/${hz99}us" "${st50}/${st99}us" "${pz50}/${pz99}us"
done
mg=$(echo "${g[@]}" | median); mpg=$(echo "${pg[@]}" | median)
ml=$(echo "${l[@]}" | median); mpl=$(echo "${pl[@]}" | median)
printf 'median  gem update %s/s vs peer %s/s (%.1fx); login %s/s vs peer %s/s (%.1fx)\n' \
  "$mg" "$mpg" "$(echo "$mg / $mpg" | bc -l)" "$ml" "$mpl" "$(echo "$ml / $mpl" | bc -l)"
printf 'median  /healthz p50 %sus, static file p50 %sus, peer /healthz p50 %sus (one connection, under 64 connections of gem updates)\n' \
  "$(echo "${h50[@]}" | median)" "$(echo "${s50[@]}" | median)" "$(echo "${ph50[@]}" | median)"
echo "ledger entries written: $(sqlite3 "$data/server/solvane.db" 'SELECT COUNT(*) FROM gem_ledger' 2>/dev/null || echo '?')"
