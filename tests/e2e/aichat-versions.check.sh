#!/usr/bin/env bash
# After the AI chat versions scenario: the app's balance is the server's, the server's ledger
# charged the greeting, its two new versions, the message and its edit once each, and the
# stored greeting keeps its three different versions with the second one chosen, followed by
# the edited message and its reply.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import json, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server = server_db(data)
gems = [g for (g,) in server.execute("SELECT gem FROM users")]
assert gems == [doc["CurrencyData"]["Gem"]] == [20], (gems, doc["CurrencyData"]["Gem"])
ledger = server.execute("SELECT delta, reason FROM gem_ledger ORDER BY id").fetchall()
charges = [d for d, r in ledger if d < 0]
assert charges == [-1] * 5, ("one gem per reply asked for", ledger)
histories = {k: json.loads(text(v)) for k, v in prefs.items() if k.startswith("AIChatHistoryKey_")}
assert len(histories) == 1, list(histories)
(key, history), = histories.items()
assert [e["Role"] for e in history] == [0, 2, 1, 2], history
greeting = history[1]
versions = greeting["Versions"]
assert len(versions) == 3 and len(set(versions)) == 3, ("three different versions", versions)
assert greeting["Chosen"] == 1 and greeting["Content"] == versions[1], greeting
assert history[2]["Content"] == "Tell me about your week", history[2]
assert "Versions" not in history[3], history[3]
print(f"{key}: three versions, the second kept; five replies charged once each; 20 gems on both sides: ok")
PY
