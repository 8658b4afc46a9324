#!/usr/bin/env python3
"""tools/art/generate.py on a package that asks for pictures tools/art/cast.py cannot draw:
each case stops with a message naming the character, what asked for it and what to add to
cast.py (never a traceback), and writes nothing.

Usage: missing_art_test.py SOURCE_ROOT. Exit status 0 when every case holds.
"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile


def edit_json(path, change):
    data = json.loads(path.read_text(encoding="utf-8"))
    change(data)
    path.write_text(json.dumps(data, indent=2), encoding="utf-8")


NEW_CHARACTER = {"Id": 1099, "Name": "Zoe", "CardAvatar": "avatar_Zoe", "Chapters": ["Rin.Chapter1"]}

# (case, change to the copied package, lines the message must hold)
CASES = [
    ("a new scripted character",
     lambda pkg: edit_json(pkg / "config/RoleConfig.json", lambda roles: roles.append(NEW_CHARACTER)),
     ["generate.py: no art description for Zoe: tools/art/cast.py has no LOOKS['Zoe'].",
      "  config/RoleConfig.json asks for Zoe's card picture avatar_Zoe.",
      "    LOOKS['Zoe']", "    OUTFITS['Zoe']", "    PHOTOS['photo_Zoe_1']", "    DATING['Zoe']", "    LEVELS['Zoe']"]),
    ("a new AI character",
     lambda pkg: edit_json(pkg / "config/GPTRoleConfig.json",
                           lambda g: g["roles"].append({"Id": 2099, "Name": "Vex", "Prompt": "You are Vex."})),
     ["generate.py: no art description for Vex: tools/art/cast.py has no LOOKS['Vex'].",
      "  config/GPTRoleConfig.json asks for Vex's card picture avatar_Vex."]),
    ("a date portrait of a character without one",
     lambda pkg: edit_json(pkg / "config/DateConfig.json",
                           lambda dates: dates.append({"Name": "Celeste", "DateBg": {"Date1": [], "Date2": [], "Date3": []}})),
     ["tools/art/cast.py has no DATING['Celeste'].",
      "  config/DateConfig.json asks for Celeste's date portrait dating_Celeste.",
      "  Add DATING['Celeste'] to tools/art/cast.py: the date portrait"]),
    ("a photo without a plan",
     lambda pkg: (pkg / "chapters/Rin.Chapter1.json").write_text(
         (pkg / "chapters/Rin.Chapter1.json").read_text(encoding="utf-8").replace('"photoId": "photo_Rin_1"',
                                                                                  '"photoId": "photo_Rin_9"', 1),
         encoding="utf-8"),
     ["tools/art/cast.py has no PHOTOS['photo_Rin_9'].", "  a chapter sends the photo photo_Rin_9.",
      "  Add PHOTOS['photo_Rin_9'] to tools/art/cast.py"]),
    ("a standing picture level without a plan",
     lambda pkg: edit_json(pkg / "config/RoleVerticalDrawingConfig.json",
                           lambda c: c["AllRoleVerticalDrawingList"][0]["RoleVerticalDrawDic"].update({"11": "standing_x_11"})),
     ["tools/art/cast.py has no LEVELS['Celeste'][11]."]),
]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    generate = root / "tools/art/generate.py"
    failures = []
    for name, change, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="solvane-art-") as tmp:
            pkg = pathlib.Path(tmp) / "package"
            shutil.copytree(root / "content/package", pkg)
            change(pkg)
            before = sorted(p.relative_to(pkg).as_posix() for p in pkg.rglob("*"))
            run = subprocess.run([sys.executable, str(generate), "--check", "--package", str(pkg)], capture_output=True, text=True)
            after = sorted(p.relative_to(pkg).as_posix() for p in pkg.rglob("*"))
            problems = []
            if run.returncode != 2:
                problems.append(f"exit status {run.returncode}, not 2")
            if "Traceback" in run.stderr:
                problems.append("a traceback")
            lines = run.stderr.splitlines()
            for want in expected:
                if not any(want in line for line in lines):
                    problems.append(f"no line holding {want!r}")
            if before != after:
                problems.append("the package changed")
            if problems:
                failures.append(f"{name}: " + "; ".join(problems) + "\n--- stderr:\n" + run.stderr)
    for f in failures:
        print(f)
    print(f"missing_art_test: {len(CASES)} cases, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
