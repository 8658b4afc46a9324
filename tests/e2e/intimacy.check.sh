#!/usr/bin/env bash
# After the intimacy scenario: the character stands at level 2 with its level-2 picture
# unlocked and in use, and the stored balance (after the level-up gift) is the server's.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
histories = [k for k in prefs if k.startswith("AIChatHistoryKey_")]
assert len(histories) == 1, histories
name = histories[0].split("_", 1)[1]
state = json.loads(text(prefs["KeyName_AllRoleIntimacy_" + name]))[name]
assert state["IntimacyLevel"] == 2 and state["Intimacy"] >= 30, state
assert state["VerticalDrawingToLevelDic"]["2"] is True, state
assert state["CurrentVerticalDrawingIndex"] == 2, state
doc = json.loads(text(prefs["LocalData_Chatting"]))
gems = [g for (g,) in server_db(data).execute("SELECT gem FROM users")]
assert gems == [doc["CurrencyData"]["Gem"]] == [20], (gems, doc["CurrencyData"]["Gem"])
print(f"{name} at level 2 with {state['Intimacy']} points and the level-2 picture in use, 20 gems: ok")
PY
