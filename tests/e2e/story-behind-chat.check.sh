#!/usr/bin/env bash
# After the story-behind-chat scenario: Luna's chat showed none of Akane's lines, Akane's
# chat shows her opening lines once each, in order, and mid-drag her card had followed the
# held pointer.
set -euo pipefail
python3 - "$1/.." <<'PY'
import json, os, sys
work = sys.argv[1]
def texts(dump_file, window):
    tree = json.load(open(os.path.join(work, dump_file)))
    out = []
    def walk(node, inside):
        inside = inside or node["name"] == window
        if inside and node.get("activeInHierarchy") and node.get("text"):
            out.append(node["text"])
        for child in node.get("children", []):
            walk(child, inside)
    for roots in tree.values():
        for r in roots:
            walk(r, False)
    return out
akane_lines = ["Forty seconds", "undefeated in three sports"]
luna = " ".join(texts("luna.json", "AIChatUi"))
for line in akane_lines:
    assert line not in luna, ("Akane's line in Luna's chat", line)
akane = texts("akane.json", "ChattingUi")
found = [next((i for i, t in enumerate(akane) if line in t), None) for line in akane_lines]
assert None not in found and found == sorted(found), ("Akane's lines missing or out of order", akane)
for line in akane_lines:
    assert sum(line in t for t in akane) == 1, ("a line shown twice", line, akane)
# Mid-drag the held card had moved right with the pointer (150 units), the stack had not.
tree = json.load(open(os.path.join(work, "mid-drag.json")))
def find(node, name):
    if node["name"] == name:
        yield node
    for child in node.get("children", []):
        yield from find(child, name)
spawner = next(n for roots in tree.values() for r in roots for n in find(r, "SeedSpawner"))
cards = {c["name"]: c["rect"]["x"] for c in spawner.get("children", []) if c.get("activeInHierarchy")}
assert cards.get("5", 0) > 60 and abs(cards.get("6", 0) - spawner["rect"]["x"]) < 1, ("the held card did not follow", cards)
print("a story behind another chat: ok")
PY
