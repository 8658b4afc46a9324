#!/usr/bin/env bash
# The stored document holds the onboarding answers.
set -euo pipefail
python3 - "$1/prefs.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM prefs WHERE key = 'LocalData_Chatting'").fetchone()
assert row, "no stored user document"
doc = json.loads(row[0])
basic = doc["BasicData"]
assert basic["UserName"] == "Mika", basic
assert basic["UserAvatar"] == "avatar_3", basic
assert basic["UserConstellation"] == "Scorpio", basic
print("stored document: ok")
PY
