#!/usr/bin/env bash
# Server side of swiping seed cards in the browser: one account, welcome then the day's claim,
# and a balance the ledger accounts for.
set -euo pipefail
PYTHONPATH="$(dirname "$0")/../../e2e" python3 - "$1" <<'PY'
import sys
from e2e_stores import server_db
server = server_db(sys.argv[1])
users = server.execute("SELECT gem FROM users").fetchall()
ledger = server.execute("SELECT delta, reason FROM gem_ledger ORDER BY id").fetchall()
claims = server.execute("SELECT gems FROM daily_claims").fetchall()
assert len(users) == 1, users
assert [r for _, r in ledger] == ["welcome", "daily_reward"], ledger
assert claims == [(5,)], claims
assert users[0][0] == sum(d for d, _ in ledger), (users, ledger)
print("server: welcome and daily claim, balance", users[0][0], ": ok")
PY
