#!/usr/bin/env bash
# After the outage journey: the app's stored balance is the server's (one message charged,
# the one sent during the outage not), and the AI conversation holds the greeting and the
# one exchange made after the server came back.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
gems = [g for (g,) in server_db(data).execute("SELECT gem FROM users")]
assert len(gems) == 1, gems
assert doc["CurrencyData"]["Gem"] == gems[0] == 23, (doc["CurrencyData"]["Gem"], gems)
history = json.loads(text(prefs["AIChatHistoryKey_Luna"]))
roles = [e["Role"] for e in history]
assert roles.count(1) == 1 and roles[-1] == 2, ("the outage left a half exchange", history)
assert set(doc["RoleData"]["MatchedRoles"]) == {"Luna", "Akane"}, doc["RoleData"]["MatchedRoles"]
print(f"outage journey: {gems[0]} gems on both sides, {len(history)} entries in the AI chat: ok")
PY
