#!/usr/bin/env bash
# After the AI chat gems scenario: the app's balance is the server's, the server's ledger
# holds the level-up gift exactly once and one charge per reply kept, and the stored
# conversation alternates player and character with no waiting entry anywhere.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server = server_db(data)
gems = [g for (g,) in server.execute("SELECT gem FROM users")]
assert gems == [doc["CurrencyData"]["Gem"]] == [1], (gems, doc["CurrencyData"]["Gem"])
ledger = server.execute("SELECT delta, reason FROM gem_ledger ORDER BY id").fetchall()
gifts = [d for d, r in ledger if r == "gift"]
assert gifts == [5], ("the level-up gift once", ledger)
charges = [d for d, r in ledger if d < 0]
histories = {k: json.loads(text(v)) for k, v in prefs.items() if k.startswith("AIChatHistoryKey_")}
assert len(histories) == 1, list(histories)
(key, history), = histories.items()
assert not any(e.get("isWaiting") for e in history), history
roles = [e["Role"] for e in history]
assert roles[0] == 0 and roles[1] == 2, roles
assert all(roles[i] == (1 if i % 2 == 0 else 2) for i in range(2, len(roles))), roles
# Every reply kept counts once (the stored history itself is trimmed to the token budget).
replies = int(text(prefs["ChattingCountSaveKey"]))
assert len(charges) == replies == 31, (len(charges), replies, ledger)
name = key.split("_", 1)[1]
state = json.loads(text(prefs["KeyName_AllRoleIntimacy_" + name]))[name]
assert state["IntimacyLevel"] == 2, state
print(f"{name}: {replies} replies charged once each, one level-up gift, 1 gem on both sides: ok")
PY
