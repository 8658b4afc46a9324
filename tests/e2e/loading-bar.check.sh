#!/usr/bin/env bash
# After the loading-bar scenario: some dump shows the bar part-way (more than its 10 %
# minimum, less than full), and it never shrank from one dump to the next.
set -euo pipefail
python3 - "$1/.." <<'PY'
import json, os, sys
work = sys.argv[1]
def bar(dump_file):
    tree = json.load(open(os.path.join(work, dump_file)))
    def find(node, name):
        if node["name"] == name:
            yield node
        for child in node.get("children", []):
            yield from find(child, name)
    for roots in tree.values():
        for r in roots:
            for loading in find(r, "LoadingUi"):
                if not loading["activeInHierarchy"]:
                    continue
                bg = next(find(loading, "Background"))["rect"]["w"]
                front = next(find(loading, "Front"))["rect"]["w"]
                return front / bg
    return None
fractions = [bar(f"loading-{i}.json") for i in range(8)]
shown = [f for f in fractions if f is not None]
assert shown, fractions
assert any(0.11 < f < 0.99 for f in shown), ("the bar was never seen part-way", fractions)
assert all(b >= a - 1e-6 for a, b in zip(shown, shown[1:])), ("the bar went backwards", fractions)
print("loading bar part-way: " + ", ".join("-" if f is None else f"{f:.2f}" for f in fractions) + ": ok")
PY
