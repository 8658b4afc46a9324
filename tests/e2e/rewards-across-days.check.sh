#!/usr/bin/env bash
# After the rewards journey: the server's ledger holds the welcome, one daily claim and two
# adverts, nothing else, and the app's stored balance is the server's.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server = server_db(data)
gems = [g for (g,) in server.execute("SELECT gem FROM users")]
entries = [(r, d) for (r, d) in server.execute("SELECT reason, delta FROM gem_ledger ORDER BY id")]
assert len(gems) == 1, gems
assert doc["CurrencyData"]["Gem"] == gems[0] == 34, (doc["CurrencyData"]["Gem"], gems)
assert sorted(d for _, d in entries) == [2, 2, 10, 20], entries
print(f"rewards across days: {gems[0]} gems on both sides, ledger {entries}: ok")
PY
