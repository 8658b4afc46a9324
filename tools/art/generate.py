#!/usr/bin/env python3
"""Draws every picture of Solvane as SVG from the parameters in cast.py.

    python3 tools/art/generate.py            write what changed
    python3 tools/art/generate.py --check    list what would change; exit 1 if anything would
    python3 tools/art/generate.py --sheet docs/art.png   also write a contact sheet
    python3 tools/art/generate.py --package DIR          another package folder

Which pictures exist follows the package configuration: every CardAvatar of
"RoleConfig" and "GPTRoleConfig", every photoId in the chapters, every
"dating_" portrait of a character in "DateConfig", every background named
there, every standing picture of "RoleVerticalDrawingConfig" and every
animated figure whose `Figure` is "figure_<Name>" (rig.py: its skeleton and
parts under animations/<Name>/; a figure of another name is drawn by hand,
and `solvane-story lint` checks that it exists). A name the
configuration asks for but cast.py cannot draw stops the generator with a
message naming what asked for it and what to add to cast.py. Interface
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
PACKAGE = os.path.join(ROOT, "content", "package")  # --package changes it
RESOURCES = os.path.join(ROOT, "content", "resources")
UI = os.path.join(RESOURCES, "Images", "Ui")


# What each cast.py table describes, for the message when a character has no entry.
CAST_TABLES = [
    ("LOOKS", "{name!r}", "skin, hair colour, fringe, back hair, eyes, eye style, accessories"),
    ("OUTFITS", "{name!r}", "the outfit on the card"),
    ("CARD_SCENES", "{name!r}", "the card's background (a scene of scenes.py)"),
    ("CARD_EXPR", "{name!r}", "the card's expression (smile, grin, soft, calm, smirk, wink, happy, surprised)"),
    ("PHOTOS", "'photo_{name}_1'", "one per photo the chapters send: scene, outfit, expression, prop"),
    ("DATING", "{name!r}", "the date portrait: (outfit, expression, extras), for a character with a date"),
    ("LEVELS", "{name!r}", "standing pictures of levels 2 to 10 (_levels(...) gives the usual plan)"),
]


class MissingArt(Exception):
    """cast.py has no description for a picture the configuration asks for."""


def missing_art(name, what, asked_by):
    lines = [f"generate.py: no art description for {name}: tools/art/cast.py has no {what}.",
             f"  {asked_by}."]
    if name in cast.LOOKS:  # a known character: only the missing entry
        table = what.split("[")[0]
        meaning = next((m for t, _, m in CAST_TABLES if t == table), "")
        lines.append(f"  Add {what} to tools/art/cast.py" + (f": {meaning}." if meaning else "."))
    else:
        lines.append(f"  To draw {name}, add to tools/art/cast.py (copying another character's entries is a good start):")
        for table, key, meaning in CAST_TABLES:
            lines.append(f"    {table}[{key.format(name=name)}]".ljust(34) + meaning)
    lines.append("  then run python3 tools/art/generate.py again; docs/content.md (Pictures, Recipes) describes each.")
    return MissingArt("\n".join(lines))


def art(table, key, name, asked_by):
    """cast.<table>[key], or MissingArt naming what asked for it and how to add it."""
    entries = getattr(cast, table)
    if key not in entries:
        raise missing_art(name, f"{table}[{key!r}]", asked_by)
    return entries[key]


def load(name):
    path = os.path.join(PACKAGE, "config", name + ".json")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"generate.py: cannot read {path}: {e} (solvane-story lint says where)")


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


def outfit_for(name, plan, asked_by):
    kind = plan.get("outfit")
    if kind is None:
        return art("OUTFITS", name, name, asked_by)
    if isinstance(kind, dict):
        return kind
    if (name, kind) not in cast.ALT_OUTFITS:
        raise missing_art(name, f"ALT_OUTFITS[({name!r}, {kind!r})] (the outfit {kind!r} its plan names)", asked_by)
    return cast.ALT_OUTFITS[(name, kind)]


def player_avatar(i, look, outfit, expr, bg):
    svg = Svg(256, 256, f"player avatar {i}")
    svg.add(rect(0, 0, 256, 256, svg.linear([(0, lighter(bg, 0.4)), (100, bg)])))
    svg.add(circle(200, 50, 60, "#ffffff", fill_opacity=0.35), circle(40, 220, 44, "#ffffff", fill_opacity=0.25))
    svg.add(group([figure(svg, look, outfit, expr)], transform="translate(128 128) scale(0.42)"))
    return svg


def pictures():
    """Yield (path, svg text) for every picture."""
    roles = [(r, "config/RoleConfig.json") for r in load("RoleConfig")] + \
        [(r, "config/GPTRoleConfig.json") for r in load("GPTRoleConfig")["roles"]]
    for r, file in roles:
        name = r["Name"]
        sprite = r.get("CardAvatar") or "avatar_" + name
        why = f"{file} asks for {name}'s card picture {sprite}"
        yield os.path.join(PACKAGE, "pictures", "cards", sprite + ".svg"), \
            compose.card(name, art("LOOKS", name, name, why), art("OUTFITS", name, name, why),
                         art("CARD_SCENES", name, name, why), art("CARD_EXPR", name, name, why))
    for pid in sorted(photo_ids()):
        parts = pid.split("_")
        if len(parts) != 3 or parts[0] != "photo":
            raise SystemExit(f"generate.py: a chapter sends the photo {pid!r}; photos are named photo_<Name>_<n> "
                             "(the generator draws <Name> in it), so rename it in the chapter and add PHOTOS entry for it "
                             "in tools/art/cast.py")
        _, name, index = parts
        why = f"a chapter sends the photo {pid}"
        plan = art("PHOTOS", pid, name, why)
        yield os.path.join(PACKAGE, "pictures", "photos", pid + ".svg"), \
            compose.photo(name, index, art("LOOKS", name, name, why), outfit_for(name, plan, why), plan)
    for d in load("DateConfig"):
        name = d["Name"]
        why = f"config/DateConfig.json asks for {name}'s date portrait dating_{name}"
        outfit, expr, extra = art("DATING", name, name, why)
        yield os.path.join(PACKAGE, "pictures", "dates", "dating_" + name + ".svg"), \
            compose.dating(name, art("LOOKS", name, name, why), outfit, expr, extra)
        for key in ("Date1", "Date2", "Date3"):
            for bg in d.get("DateBg", {}).get(key, []):
                yield os.path.join(PACKAGE, "pictures", "dates", bg + ".svg"), compose.backdrop(bg[len("datebg_"):])
    for r in load("RoleVerticalDrawingConfig")["AllRoleVerticalDrawingList"]:
        name = r["RoleName"]
        for level, sprite in r["RoleVerticalDrawDic"].items():
            why = f"config/RoleVerticalDrawingConfig.json asks for {name}'s standing picture {sprite} (level {level})"
            plans = art("LEVELS", name, name, why)
            if int(level) not in plans:
                raise missing_art(name, f"LEVELS[{name!r}][{int(level)}]", why)
            plan = plans[int(level)]
            yield os.path.join(PACKAGE, "pictures", "standing", sprite + ".svg"), \
                compose.standing(name, int(level), art("LOOKS", name, name, why), plan["outfit"], plan)
    for r, file in roles:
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
    global PACKAGE
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="only report pictures that would change")
    ap.add_argument("--sheet", metavar="PNG", help="also write a contact sheet of every picture")
    ap.add_argument("--package", metavar="DIR", help="the package folder (default content/package)")
    args = ap.parse_args()
    if args.package:
        PACKAGE = os.path.abspath(args.package)
    changed, seen = [], []
    try:
        drawn = list(pictures())
    except MissingArt as e:
        print(e, file=sys.stderr)
        return 2
    for path, svg in drawn:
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
