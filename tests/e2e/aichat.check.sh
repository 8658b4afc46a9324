#!/usr/bin/env bash
# After the AI chat scenario: the stored balance is the server's, the conversation holds the
# new greeting after the reset, the lite model is chosen, the latest reply is kept for the
# message list, and the voice clip was saved and remembered under its spoken text.
set -euo pipefail
PYTHONPATH="$(dirname "$0")" python3 - "$1" <<'PY'
import glob, json, os, sqlite3, sys
data = sys.argv[1]
from e2e_stores import app_prefs, server_db, server_path, text
prefs = app_prefs(data)
doc = json.loads(text(prefs["LocalData_Chatting"]))
server_file = server_path(data)
gems = [g for (g,) in sqlite3.connect(server_file).execute("SELECT gem FROM users")]
assert len(gems) == 1, gems
assert doc["CurrencyData"]["Gem"] == gems[0], (doc["CurrencyData"]["Gem"], gems[0])
histories = {k: json.loads(text(v)) for k, v in prefs.items() if k.startswith("AIChatHistoryKey_")}
assert len(histories) == 1, list(histories)
(name, history), = histories.items()
assert [e["Role"] for e in history] == [0, 2], history
assert int(text(prefs["IsLiteModelSaveKey"])) == 1
recent = json.loads(text(prefs["AIRecentChatKey"]))
assert len(recent) == 1 and all(recent.values()), recent
clips = glob.glob(os.path.join(data, "voice", "*.mp3"))
assert clips and all(os.path.getsize(c) > 0 for c in clips), clips
assert any(text(v) in clips for v in prefs.values()), "no spoken line points at a clip"
print(f"AI chat with {name.split('_', 1)[1]}: {gems[0]} gems on both sides, {len(clips)} voice clip(s): ok")
PY
