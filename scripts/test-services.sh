# Sourced by scripts/test.sh (bash, set -euo pipefail): starts the services integration tests
# use and exports what they read.
#
# PostgreSQL: as root, installs the Debian package when missing, starts a private cluster in a
# temporary folder on a free loopback port (stopped when the test run exits), creates a test
# user and database, and exports SOLVANE_TEST_PG_URL. When not root, or when any step fails, it
# prints a note and leaves the variable unset; the PostgreSQL tests then skip and say so.
# Nothing here may abort the test run.

_solvane_pg_note() { echo "test-services: $*; PostgreSQL tests will be skipped" >&2; }

_solvane_pg_free_port() {
  local port
  for port in $(seq 55432 55532); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

_solvane_pg_setup() {
  if [ "$(id -u)" -ne 0 ]; then
    _solvane_pg_note "not running as root"
    return 1
  fi
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "test-services: installing postgresql" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null 2>&1 || { _solvane_pg_note "apt-get update failed"; return 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends postgresql >/dev/null 2>&1 ||
      { _solvane_pg_note "apt-get install postgresql failed"; return 1; }
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$bindir" ] && [ -x "$bindir/initdb" ] || { _solvane_pg_note "no initdb after install"; return 1; }
  fi
  id postgres >/dev/null 2>&1 || { _solvane_pg_note "no postgres user"; return 1; }

  local dir port
  dir=$(mktemp -d /tmp/solvane-pg-XXXXXX) || { _solvane_pg_note "mktemp failed"; return 1; }
  chown postgres:postgres "$dir" || { _solvane_pg_note "chown failed"; return 1; }
  port=$(_solvane_pg_free_port) || { _solvane_pg_note "no free port"; return 1; }
  runuser -u postgres -- "$bindir/initdb" -D "$dir/data" --auth=trust --username=postgres \
    --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { _solvane_pg_note "initdb failed (see $dir/initdb.log)"; return 1; }
  runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=400" start >/dev/null 2>&1 ||
    { _solvane_pg_note "the test cluster did not start (see $dir/server.log)"; return 1; }
  SOLVANE_TEST_PG_DIR=$dir
  SOLVANE_TEST_PG_BIN=$bindir
  trap '_solvane_pg_stop' EXIT

  "$bindir/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
    -c "CREATE ROLE solvane_test LOGIN" -c "CREATE DATABASE solvane_test OWNER solvane_test" \
    >/dev/null 2>&1 || { _solvane_pg_note "cannot create the test database"; return 1; }
  export SOLVANE_TEST_PG_URL="postgresql://solvane_test@127.0.0.1:$port/solvane_test"
  echo "test-services: PostgreSQL test server at 127.0.0.1:$port" >&2
  return 0
}

_solvane_pg_stop() {
  if [ -n "${SOLVANE_TEST_PG_DIR:-}" ] && [ -d "$SOLVANE_TEST_PG_DIR/data" ]; then
    runuser -u postgres -- "$SOLVANE_TEST_PG_BIN/pg_ctl" -D "$SOLVANE_TEST_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$SOLVANE_TEST_PG_DIR" || true
  fi
}

if [ -n "${SOLVANE_TEST_PG_URL:-}" ]; then
  echo "test-services: using SOLVANE_TEST_PG_URL from the environment" >&2
elif ! _solvane_pg_setup; then
  unset SOLVANE_TEST_PG_URL || true
fi
