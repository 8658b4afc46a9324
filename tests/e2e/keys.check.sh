#!/usr/bin/env bash
# After the keys scenario: the arrow keys counted four passes and a like like drags do, the
# like is a match with Mei, and no gem moved for it (the ledger holds only what was granted).
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, sys
from e2e_stores import app_prefs, server_db, text
data = sys.argv[1]
doc = json.loads(text(app_prefs(data)["LocalData_Chatting"]))
roles = doc["RoleData"]
assert roles["MatchCount"] == 5 and roles["MatchedCount"] == 1, roles
assert roles["MatchedRoles"] == ["Mei"], roles["MatchedRoles"]
server = server_db(data)
(user, gem), = server.execute("SELECT id, gem FROM users").fetchall()
ledger = server.execute("SELECT delta FROM gem_ledger WHERE user_id = ?", (user,)).fetchall()
assert all(d > 0 for (d,) in ledger), ledger
assert doc["CurrencyData"]["Gem"] == gem == sum(d for (d,) in ledger), (doc["CurrencyData"]["Gem"], gem, ledger)
print(f"four passes and a like with Mei by keys; balance {gem} matches the ledger: ok")
PY
