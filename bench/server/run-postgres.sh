#!/usr/bin/env bash
# solvane-server on PostgreSQL side by side with solvane-server on SQLite: both instances on the
# same two cores and alive for the whole run, login and gem update measured in alternating
# rounds with wrk (64 connections, 1,000 devices); the PostgreSQL server runs on this machine
# (fsync on) and is not pinned. Prints each round and the medians.
# Usage: bench/server/run-postgres.sh POSTGRES_URL [BUILD_DIR] [DURATION] [ROUNDS]
# (an empty database the bench may fill: the tables are made by the server; as root,
# `source scripts/test-services.sh` starts a private cluster and sets SOLVANE_TEST_PG_URL)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pg_url=${1:?usage: run-postgres.sh POSTGRES_URL [BUILD_DIR] [DURATION] [ROUNDS]}
build=${2:-$here/../../build}
duration=${3:-10s}
rounds=${4:-3}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/deps.sh)" >&2; exit 1; }

data=$(mktemp -d /tmp/solvane-pg-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
url_of() {
  for _ in $(seq 200); do grep -q '^listening on ' "$1" && break; sleep 0.05; done
  sed -n 's/^listening on //p' "$1" | head -n 1
}

export SOLVANE_SERVER_RATE_LIMIT_DEVICE=0 SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0
export SOLVANE_SERVER_NEW_ACCOUNTS_PER_ADDRESS=0 SOLVANE_SERVER_WELCOMES_PER_ADDRESS=0 \
  SOLVANE_SERVER_AI_REPLIES_PER_ADDRESS=0 SOLVANE_SERVER_MAX_CONNECTIONS_PER_ADDRESS=0
export SOLVANE_SERVER_WELCOME_GEMS=1000000 SOLVANE_SERVER_THREADS=2
mkdir -p "$data/sqlite" "$data/pg"
SOLVANE_SERVER_ACCESS_LOG=$data/sqlite.access taskset -c 0,1 "$build/bin/solvane-server" --listen 127.0.0.1:0 \
  --data "$data/sqlite" >"$data/sqlite.out" 2>"$data/sqlite.err" &
pids+=($!)
SOLVANE_SERVER_ACCESS_LOG=$data/pg.access taskset -c 0,1 "$build/bin/solvane-server" --listen 127.0.0.1:0 \
  --data "$data/pg" --db "$pg_url" >"$data/pg.out" 2>"$data/pg.err" &
pids+=($!)
sqlite_url=$(url_of "$data/sqlite.out")
pg_server_url=$(url_of "$data/pg.out")
[ -n "$sqlite_url" ] || { cat "$data/sqlite.err" >&2; exit 1; }
[ -n "$pg_server_url" ] || { cat "$data/pg.err" >&2; exit 1; }

if [ "$(nproc)" -gt 6 ]; then wrk_cpus=2-5; wrk_threads=4; else wrk_cpus=0-$(($(nproc) - 1)); wrk_threads=1; fi
export BENCH_DEVICES_PER_THREAD=$((1000 / wrk_threads))
load() {  # load URL SCRIPT DURATION -> requests a second
  taskset -c "$wrk_cpus" wrk -t "$wrk_threads" -c 64 -d "$3" -s "$here/$2" "$1" >"$data/wrk.out" 2>&1
  grep -q '^refused or failed replies: 0$' "$data/wrk.out" || { cat "$data/wrk.out" >&2; echo "failed replies from $1 ($2)" >&2; exit 1; }
  awk '/^Requests\/sec:/ {printf "%d", $2}' "$data/wrk.out"
}
median() { tr ' ' '\n' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The accounts: every device the wrk scripts name logs in once on each side.
devices() {
  for t in $(seq 0 $((wrk_threads - 1))); do
    for i in $(seq 0 $((BENCH_DEVICES_PER_THREAD - 1))); do echo "bench-$t-$i"; done
  done
}
for url in "$sqlite_url" "$pg_server_url"; do
  devices | xargs -P 8 -I{} curl -sf -o /dev/null -H 'Content-Type: application/json' \
    -d '{"device_id":"{}","ta_id":"ta-{}","gem":0,"tz_offset":2,"app_id":"com.solvane.app","app_version":"1.3.1"}' \
    "$url/api/v1/users/login"
done
echo "SQLite $sqlite_url, PostgreSQL $pg_server_url; wrk: $wrk_threads threads on cores $wrk_cpus, 64 connections, $((BENCH_DEVICES_PER_THREAD * wrk_threads)) devices, $duration, $rounds rounds"
printf '%-6s %12s %12s %12s %12s\n' round login/s pg-login/s gem/s pg-gem/s
l=() pl=() g=() pg=()
for r in $(seq "$rounds"); do
  a=$(load "$sqlite_url" login.lua "$duration"); l+=("$a")
  b=$(load "$pg_server_url" login.lua "$duration"); pl+=("$b")
  c=$(load "$sqlite_url" gem_update.lua "$duration"); g+=("$c")
  d=$(load "$pg_server_url" gem_update.lua "$duration"); pg+=("$d")
  printf '%-6s %12s %12s %12s %12s\n' "$r" "$a" "$b" "$c" "$d"
done
ml=$(echo "${l[@]}" | median); mpl=$(echo "${pl[@]}" | median)
mg=$(echo "${g[@]}" | median); mpg=$(echo "${pg[@]}" | median)
printf 'median  login: PostgreSQL %s/s, SQLite %s/s (%.2f); gem update: PostgreSQL %s/s, SQLite %s/s (%.2f)\n' \
  "$mpl" "$ml" "$(echo "$mpl / $ml" | bc -l)" "$mpg" "$mg" "$(echo "$mpg / $mg" | bc -l)"
