#!/usr/bin/env bash
# Starts or stops the scenario's test server: server_control.sh WORK BIN_DIR start|stop.
# WORK holds the server's data folder (WORK/server), its log (WORK/server.log, each start
# appended), its process id (WORK/server.pid) and address (WORK/server.url). The first start
# takes a free loopback port; later starts listen on the same address and data again.
set -euo pipefail
work=$1
bin=$2
action=$3
pidfile="$work/server.pid"
urlfile="$work/server.url"
case "$action" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    listen=127.0.0.1:0
    if [ -f "$urlfile" ]; then listen=$(sed 's|^http://||; s|/$||' "$urlfile"); fi
    log="$work/server.start.log"
    : >"$log"
    # The server must not keep the caller's files open (the app runs this mid-scenario).
    "$bin/solvane-server" --listen "$listen" --data "$work/server" --content-root "$bin/../release" >"$log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    url=""
    for _ in $(seq 1 200); do
      url=$(grep -o 'listening on http://[0-9.:]*' "$log" | head -1 | sed 's/listening on //') || true
      [ -n "$url" ] && break
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.05
    done
    cat "$log" >>"$work/server.log"
    [ -n "$url" ] || { cat "$log" >&2; echo "server did not start on $listen" >&2; exit 1; }
    echo "$url" >"$urlfile"
    ;;
  stop)
    [ -f "$pidfile" ] || exit 0
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then echo "server $pid did not stop" >&2; exit 1; fi
    rm -f "$pidfile"
    ;;
  *)
    echo "usage: server_control.sh WORK BIN_DIR start|stop" >&2
    exit 2
    ;;
esac
