#!/usr/bin/env bash
# After the device-settings scenario: the first process reported a Japanese phone with a
# Hong Kong SIM and did not ask for the remote configuration; the relaunched one (with the
# script's configuration) reported an English phone with a US SIM and asked.
set -euo pipefail
python3 - "$1" <<'PY'
import json, os, sys
data = sys.argv[1]
records = []
for line in open(os.path.join(data, "analytics", "queue.jsonl")):
    entry = json.loads(line)
    if entry.get("op") == "rec":
        records.append(entry["r"])
profiles = [r["properties"] for r in records if r["name"] == "user_set" and "Language" in r["properties"]]
assert [(p["Language"], p["Region"]) for p in profiles] == [("Japanese", "ja-JP"), ("English", "en-US")], profiles
sims = [r["properties"].get("simInfo") for r in records if r["name"] == "GetSimInfo"]
assert sims == ["hk", "us"], sims
names = [r["name"] for r in records]
first, second = names.index("GetSimInfo"), len(names) - 1 - names[::-1].index("GetSimInfo")
assert "NotRequestConfig" in names[first:second], names
assert "NotRequestConfig" not in names[second:], names
print("device language and SIM country from the configuration: ok")
PY
