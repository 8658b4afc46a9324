#!/usr/bin/env bash
# After the three-matches scenario: before and after the relaunch the message list holds one
# row per match, in match order, each with that character's name, face and own last line,
# and the relaunch changed none of them.
set -euo pipefail
python3 - "$1/.." <<'PY'
import json, os, sys
work = sys.argv[1]

def rows(dump_file):
    tree = json.load(open(os.path.join(work, dump_file)))
    def find(node, name):
        if node["name"] == name:
            yield node
        for child in node.get("children", []):
            yield from find(child, name)
    lists = [n for roots in tree.values() for r in roots for n in find(r, "MessageListUi")]
    assert lists, "no message list in " + dump_file
    found = []
    for row in find(lists[0], "MatchedSlot"):
        if not row["activeInHierarchy"]:
            continue
        texts = {n["name"]: n.get("text", "") for n in find(row, "NameText")}
        texts.update({n["name"]: n.get("text", "") for n in find(row, "MessageText")})
        faces = [n.get("sprite", "") for n in find(row, "AvatarImage")]
        found.append({"name": texts.get("NameText"), "line": texts.get("MessageText"), "face": faces[0] if faces else "",
                      "y": row["rect"]["y"]})
    return found

for dump_file in ("before.json", "after.json"):
    got = rows(dump_file)
    names = [r["name"] for r in got]
    assert names == ["Luna", "Jun", "Akane"], (dump_file, names)
    ys = [r["y"] for r in got]
    assert ys == sorted(ys, reverse=True) and len(set(ys)) == 3, (dump_file, "rows overlap or are out of order", ys)
    for r in got:
        assert r["name"] in r["face"], (dump_file, "a row shows another character's face", r)
        assert r["line"] and r["line"] != "......", (dump_file, "a row without its last line", r)
    lines = [r["line"] for r in got]
    assert len(set(lines)) == 3, (dump_file, "rows share a last line", lines)
before, after = rows("before.json"), rows("after.json")
assert [r["line"] for r in before] == [r["line"] for r in after], ("the relaunch changed the last lines", before, after)
print("three conversations across the relaunch: ok")
PY
