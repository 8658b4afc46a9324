#!/usr/bin/env bash
# After the story-gems scenario: the server charged each priced choice once (10, then 15),
# the app's balance is the server's, and no gem report is left waiting.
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
assert spends == [-10, -15], ledger
assert gem == 0 and sum(d for d, _ in ledger) == gem, (gem, ledger)
assert doc["CurrencyData"]["Gem"] == gem, (doc["CurrencyData"]["Gem"], gem)
outbox = json.loads(text(prefs.get("GemReportOutbox", "[]")) or "[]")
assert not outbox, outbox
choices = json.load(open(os.path.join(data, "Record", "v", "Mei.json")))
assert choices.get("mei_c1_4_0") == 0 and choices.get("mei_c1_8_0") == 0, choices
print(f"story choices paid once: ledger {ledger}, balance {gem} on both sides: ok")
PY
