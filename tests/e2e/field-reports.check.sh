#!/usr/bin/env bash
# After the field-reports scenario: the server holds exactly one CrashReport from this
# device, with the crash log's message and time, the crash log is marked as reported, and no
# crash report waits in the app's analytics queue.
set -euo pipefail
data=$1
bin=$2
device=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["device_id"])' "$data/analytics/ids.json")
events=$("$bin/solvane-server" admin --data "$data/../server" events "$device")
python3 - "$data" "$events" <<'PY'
import json, os, sys
data, events = sys.argv[1], sys.argv[2]
rows = [line.split("\t") for line in events.splitlines()[1:] if not line.startswith("events:")]
reports = [r for r in rows if r[3] == "report"]
assert len(reports) == 1, events
_, _, _, kind, name, _, props = reports[0]
assert name == "CrashReport", reports
p = json.loads(props)
assert p["message"] == "fatal signal 11", p
assert p["occurred"] == "2026-12-30T21:04:11Z", p
assert p["backtrace"].startswith("./solvane(+0x4f2a1)"), p
assert p["app_version"], p
log = open(os.path.join(data, "crash.log")).read()
assert log.count("#reported ") == 1, log
# Replay the queue journal: nothing unacknowledged may be a crash report.
unsealed, batches = [], []
for line in open(os.path.join(data, "analytics", "queue.jsonl")):
    try:
        op = json.loads(line)
    except ValueError:
        continue
    if op["op"] == "rec":
        unsealed.append(op["r"])
    elif op["op"] == "seal":
        batches.append((op["id"], unsealed[:op["n"]]))
        unsealed = unsealed[op["n"]:]
    elif op["op"] == "ack" and batches and batches[0][0] == op["id"]:
        batches.pop(0)
waiting = unsealed + [r for _, rs in batches for r in rs]
assert not [r for r in waiting if r.get("name") == "CrashReport"], waiting
print(f"one crash report on the server, none waiting: ok")
PY
