#!/usr/bin/env bash
# After the launch without a server: the server knows one account (the same device, no new
# one made by the retries) and its balance is the app's, daily reward included.
set -euo pipefail
python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
prefs = dict(sqlite3.connect(os.path.join(data, "prefs.db")).execute("SELECT key, value FROM prefs").fetchall())
def text(v):
    return v.decode() if isinstance(v, bytes) else str(v)
doc = json.loads(text(prefs["LocalData_Chatting"]))
users = list(sqlite3.connect(os.path.join(data, "..", "server", "solvane.db")).execute("SELECT device_id, gem FROM users"))
assert len(users) == 1, users
ids = json.load(open(os.path.join(data, "analytics", "ids.json")))
assert users[0][0] == ids["device_id"], (users, ids)
assert doc["CurrencyData"]["Gem"] == users[0][1], (doc["CurrencyData"]["Gem"], users)
print(f"login after outage: one account, {users[0][1]} gems on both sides: ok")
PY
