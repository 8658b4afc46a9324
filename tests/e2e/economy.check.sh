#!/usr/bin/env bash
# After the economy scenario: one advert reward is counted under a day's key, and the
# notification schedule holds only the permission request (nobody was matched).
set -euo pipefail
python3 - "$1" <<'PY'
import json, os, sqlite3, sys
data = sys.argv[1]
db = sqlite3.connect(os.path.join(data, "prefs.db"))
counts = db.execute("SELECT key, value FROM prefs WHERE key LIKE 'AdRewardCount_%'").fetchall()
assert [int(v) for _, v in counts] == [1], counts
schedule = json.load(open(os.path.join(data, "notifications.json")))
assert schedule["scheduled"] == [], schedule["scheduled"]
assert [c["id"] for c in schedule["channels"]] == ["ceshi"], schedule["channels"]
assert schedule["permission"] == "allowed", schedule["permission"]
print("advert count", counts[0][0], "and permission-only schedule: ok")
PY
