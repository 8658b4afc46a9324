#!/usr/bin/env bash
# Server side of the economy scenario in the browser: a doubled daily claim and one rewarded
# advert on top of the welcome balance, each once in the ledger, which accounts for the balance.
set -euo pipefail
PYTHONPATH="$(dirname "$0")/../../e2e" python3 - "$1" <<'PY'
import sys
from e2e_stores import server_db
server = server_db(sys.argv[1])
users = server.execute("SELECT gem FROM users").fetchall()
ledger = server.execute("SELECT delta, reason FROM gem_ledger ORDER BY id").fetchall()
claims = server.execute("SELECT gems FROM daily_claims").fetchall()
ads = server.execute("SELECT count FROM ad_rewards").fetchall()
assert len(users) == 1, users
assert ledger == [(20, "welcome"), (10, "daily_reward"), (2, "ad_reward")], ledger
assert claims == [(10,)] and ads == [(1,)], (claims, ads)
assert users[0][0] == sum(d for d, _ in ledger) == 32, (users, ledger)
print("server: doubled claim and one advert, balance 32: ok")
PY
