#!/usr/bin/env python3
"""Draws every picture of Solvane as SVG from the parameters in cast.py.

    python3 tools/art/generate.py            write what changed
    python3 tools/art/generate.py --check    list what would change; exit 1 if anything would
    python3 tools/art/generate.py --sheet docs/art.png   also write a contact sheet

Which pictures exist follows the package configuration: every CardAvatar of
"RoleConfig" and "GPTRoleConfig", every photoId in the chapters, every
"dating_" portrait of a character in "DateConfig", every background named
there, every standing picture of "RoleVerticalDrawingConfig" and every
animated figure whose `Figure` is "figure_<Name>" (rig.py: its skeleton and
parts under animations/<Name>/; a figure of another name is drawn by hand,
and `solvane-story lint` checks that it exists). A name the
configuration asks for but cast.py cannot draw is an error. Interface
pictures come from icons.py. Files are only rewritten when their text
changes, so the packer sees only real changes.

Python 3 standard library only; the contact sheet uses the system's SDL2 and
SDL2_image libraries through ctypes.
"""
import argparse
import glob
import json
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cast  # noqa: E402
import compose  # noqa: E402
import rig  # noqa: E402
from figure import figure  # noqa: E402
from icons import icons  # noqa: E402
from svg import Svg, circle, group, rect, lighter  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGE = os.path.join(ROOT, "content", "package")
RESOURCES = os.path.join(ROOT, "content", "resources")
UI = os.path.join(RESOURCES, "Images", "Ui")


def load(name):
    with open(os.path.join(PACKAGE, "config", name + ".json"), encoding="utf-8") as f:
        return json.load(f)


def photo_ids():
    ids = set()

    def walk(node):
        if isinstance(node, dict):
            if node.get("photoId"):
                ids.add(node["photoId"])
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)
    for f in glob.glob(os.path.join(PACKAGE, "chapters", "**", "*.json"), recursive=True):
        with open(f, encoding="utf-8") as fh:
            walk(json.load(fh))
    return ids


def outfit_for(name, plan):
    kind = plan.get("outfit")
    if kind is None:
        return cast.OUTFITS[name]
    if isinstance(kind, dict):
        return kind
    return cast.ALT_OUTFITS[(name, kind)]


def player_avatar(i, look, outfit, expr, bg):
    svg = Svg(256, 256, f"player avatar {i}")
    svg.add(rect(0, 0, 256, 256, svg.linear([(0, lighter(bg, 0.4)), (100, bg)])))
    svg.add(circle(200, 50, 60, "#ffffff", fill_opacity=0.35), circle(40, 220, 44, "#ffffff", fill_opacity=0.25))
    svg.add(group([figure(svg, look, outfit, expr)], transform="translate(128 128) scale(0.42)"))
    return svg


def pictures():
    """Yield (path, svg text) for every picture."""
    roles = load("RoleConfig") + load("GPTRoleConfig")["roles"]
    for r in roles:
        name = r["Name"]
        sprite = r.get("CardAvatar") or "avatar_" + name
        yield os.path.join(PACKAGE, "pictures", "cards", sprite + ".svg"), \
            compose.card(name, cast.LOOKS[name], cast.OUTFITS[name], cast.CARD_SCENES[name], cast.CARD_EXPR[name])
    for pid in sorted(photo_ids()):
        if pid not in cast.PHOTOS:
            raise SystemExit(f"photo {pid} is used by a chapter but has no entry in cast.PHOTOS")
        _, name, index = pid.split("_")
        plan = cast.PHOTOS[pid]
        yield os.path.join(PACKAGE, "pictures", "photos", pid + ".svg"), \
            compose.photo(name, index, cast.LOOKS[name], outfit_for(name, plan), plan)
    for d in load("DateConfig"):
        name = d["Name"]
        outfit, expr, extra = cast.DATING[name]
        yield os.path.join(PACKAGE, "pictures", "dates", "dating_" + name + ".svg"), compose.dating(name, cast.LOOKS[name], outfit, expr, extra)
        for key in ("Date1", "Date2", "Date3"):
            for bg in d.get("DateBg", {}).get(key, []):
                yield os.path.join(PACKAGE, "pictures", "dates", bg + ".svg"), compose.backdrop(bg[len("datebg_"):])
    for r in load("RoleVerticalDrawingConfig")["AllRoleVerticalDrawingList"]:
        name = r["RoleName"]
        for level, sprite in r["RoleVerticalDrawDic"].items():
            plan = cast.LEVELS[name][int(level)]
            yield os.path.join(PACKAGE, "pictures", "standing", sprite + ".svg"), \
                compose.standing(name, int(level), cast.LOOKS[name], plan["outfit"], plan)
    for r in roles:
        name = r["Name"]
        if r.get("Figure") != "figure_" + name:
            continue
        for file, item in rig.files(name):
            yield os.path.join(PACKAGE, "animations", name, file), item
    for i, (look, outfit, expr, bg) in enumerate(cast.PLAYER_AVATARS, start=1):
        yield os.path.join(UI, "Avatars", f"avatar_{i}.svg"), player_avatar(i, look, outfit, expr, bg)
    for name, (folder, w, h, draw) in icons().items():
        svg = Svg(w, h, name)
        svg.add(*draw(svg))
        yield os.path.join(UI, folder, name + ".svg"), svg


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="only report pictures that would change")
    ap.add_argument("--sheet", metavar="PNG", help="also write a contact sheet of every picture")
    args = ap.parse_args()
    changed, seen = [], []
    for path, svg in pictures():
        text = svg.text()
        if len(text.encode()) > 1_000_000:
            raise SystemExit(f"{path} would be over 1 MB")
        seen.append(path)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            changed.append(path)
            if not args.check:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    for p in changed:
        print(("would write " if args.check else "wrote ") + os.path.relpath(p, ROOT))
    print(f"{len(seen)} pictures, {len(changed)} {'to change' if args.check else 'changed'}")
    if args.sheet:
        import sheet
        sheet.contact_sheet([p for p in seen if p.endswith(".svg")], args.sheet)
        print("contact sheet: " + args.sheet)
    return 1 if args.check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
