#!/usr/bin/env bash
# After the story-unmatch scenario: the server charged the priced choice once, the app's
# balance is the server's, no gem report is left waiting, and the taken choice is on record.
set -euo pipefail
python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
prefs = dict(sqlite3.connect(os.path.join(data, "prefs.db")).execute("SELECT key, value FROM prefs").fetchall())
def text(v):
    return v.decode() if isinstance(v, bytes) else str(v)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server = sqlite3.connect(os.path.join(data, "..", "server", "solvane.db"))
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
