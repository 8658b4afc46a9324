#!/usr/bin/env bash
# Server side of a new player's onboarding in the browser: one account, made at its first
# login with the welcome balance, and a balance the ledger accounts for.
set -euo pipefail
PYTHONPATH="$(dirname "$0")/../../e2e" python3 - "$1" <<'PY'
import sys
from e2e_stores import server_db
server = server_db(sys.argv[1])
users = server.execute("SELECT gem FROM users").fetchall()
ledger = server.execute("SELECT delta, reason FROM gem_ledger ORDER BY id").fetchall()
assert len(users) == 1, users
assert ledger == [(20, "welcome")], ledger
assert users[0][0] == sum(d for d, _ in ledger), (users, ledger)
print("server: one account with its welcome balance: ok")
PY
