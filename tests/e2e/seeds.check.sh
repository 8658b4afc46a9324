#!/usr/bin/env bash
# The liked seed is a completed match, and it counted as a dragged seed and a match.
set -euo pipefail
python3 - "$1/prefs.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM prefs WHERE key = 'LocalData_Chatting'").fetchone()
assert row, "no stored user document"
roles = json.loads(row[0])["RoleData"]
assert len(roles["MatchedRoles"]) == 1, roles["MatchedRoles"]
assert roles["MatchingRoles"] == [], roles["MatchingRoles"]
assert roles["MatchCount"] == 1 and roles["MatchedCount"] == 1, roles
name = roles["MatchedRoles"][0]
assert name in roles["RoleContacts"], "a fresh contact for the match"
print("matched with", name + ": ok")
PY
