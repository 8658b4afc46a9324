#!/usr/bin/env bash
# After the launch without a server: the server knows one account (the same device, no new
# one made by the retries) and its balance is the app's, daily reward included.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
users = list(server_db(data).execute("SELECT device_id, gem FROM users"))
assert len(users) == 1, users
ids = json.load(open(os.path.join(data, "analytics", "ids.json")))
assert users[0][0] == ids["device_id"], (users, ids)
assert doc["CurrencyData"]["Gem"] == users[0][1], (doc["CurrencyData"]["Gem"], users)
print(f"login after outage: one account, {users[0][1]} gems on both sides: ok")
PY
