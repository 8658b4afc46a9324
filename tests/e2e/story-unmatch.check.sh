#!/usr/bin/env bash
# After the story-unmatch scenario: the server charged the priced choice once, the app's
# balance is the server's, no gem report is left waiting, and the taken choice is on record.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server = server_db(data)
users = server.execute("SELECT id, gem FROM users").fetchall()
assert len(users) == 1, users
user, gem = users[0]
ledger = server.execute("SELECT delta, reason FROM gem_ledger WHERE user_id = ? ORDER BY id", (user,)).fetchall()
spends = [d for d, r in ledger if d < 0]
assert spends == [-10], ledger
assert gem == 15 and sum(d for d, _ in ledger) == gem, (gem, ledger)
assert doc["CurrencyData"]["Gem"] == gem, (doc["CurrencyData"]["Gem"], gem)
outbox = json.loads(text(prefs.get("GemReportOutbox", "[]")) or "[]")
assert not outbox, outbox
assert doc["RoleData"]["MatchedRoles"] == ["Mei"], doc["RoleData"]["MatchedRoles"]
choices = json.load(open(os.path.join(data, "Record", "v", "Mei.json")))
assert choices.get("mei_c1_4_0") == 0, choices
print(f"a paid choice survives an un-match: ledger {ledger}, balance {gem} on both sides: ok")
PY
