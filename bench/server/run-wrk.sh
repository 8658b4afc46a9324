#!/usr/bin/env bash
# Measures login and gem-update throughput of solvane-server with wrk on loopback: the server
# on 2 cores (2 network threads, SQLite with the durable ledger), wrk on other cores.
# Usage: bench/server/run-wrk.sh [BUILD_DIR] [DURATION]   (needs the `wrk` package)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
duration=${2:-10s}
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
data=$(mktemp -d /tmp/solvane-bench-XXXXXX)
out=$data/stdout
export SOLVANE_SERVER_RATE_LIMIT_DEVICE=0 SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0
# Every bench client comes from one address: no per-address caps on accounts and replies.
export SOLVANE_SERVER_NEW_ACCOUNTS_PER_ADDRESS=0 SOLVANE_SERVER_WELCOMES_PER_ADDRESS=0 SOLVANE_SERVER_AI_REPLIES_PER_ADDRESS=0 \
  SOLVANE_SERVER_MAX_CONNECTIONS_PER_ADDRESS=0
export SOLVANE_SERVER_WELCOME_GEMS=1000000 SOLVANE_SERVER_THREADS=2
export SOLVANE_SERVER_ACCESS_LOG=${SOLVANE_SERVER_ACCESS_LOG:-$data/access.log}
taskset -c 0,1 "$build/bin/solvane-server" --listen 127.0.0.1:0 --data "$data" >"$out" 2>"$data/stderr" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q '^listening on ' "$out" && break; sleep 0.05; done
url=$(sed -n 's/^listening on //p' "$out")
[ -n "$url" ] || { cat "$data/stderr" >&2; exit 1; }
wrk_cores=$(( $(nproc) > 6 ? 4 : 1 ))
echo "== login ($url, $duration)"
taskset -c 2-$((2 + wrk_cores - 1)) wrk -t "$wrk_cores" -c 64 -d "$duration" -s "$here/login.lua" "$url"
echo "== gem update"
taskset -c 2-$((2 + wrk_cores - 1)) wrk -t "$wrk_cores" -c 64 -d "$duration" -s "$here/gem_update.lua" "$url"
# The same load against a plain Beast server on the same cores: the ratio is the figure to
# keep (on a two-core machine wrk shares the cores, so absolute numbers mean little).
peer_out=$data/peer.stdout
taskset -c 0,1 "$build/bin/server_echo_peer" 2 >"$peer_out" &
peer=$!
trap 'kill -TERM $pid $peer 2>/dev/null; wait $pid $peer 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do grep -q '^listening on ' "$peer_out" && break; sleep 0.05; done
peer_url=$(sed -n 's/^listening on //p' "$peer_out")
echo "== plain Beast peer, login request ($peer_url)"
taskset -c 2-$((2 + wrk_cores - 1)) wrk -t "$wrk_cores" -c 64 -d "$duration" -s "$here/login.lua" "$peer_url"
echo "== ledger entries written: $(sqlite3 "$data/solvane.db" 'SELECT COUNT(*) FROM gem_ledger' 2>/dev/null || echo '?')"
