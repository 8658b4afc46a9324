#!/usr/bin/env python3
"""The content's JSON Schemas (docs/schema) against the shipped content and the lint fixtures.

- every schema is a valid draft-07 schema;
- every configuration file and chapter of the package has a schema (docs/schema/files.json)
  and passes it;
- every fixture of the lint table (tests/tools/story/fixtures/lint_cases.tsv) that the app's
  reader refuses is refused by its schema too, so an editor shows the fault as the author types.

Usage: validate_content.py SOURCE_ROOT. Exit status 0 when all hold; each failure is printed.
"""
import fnmatch
import json
import pathlib
import sys

import jsonschema


def load_schemas(schema_dir):
    schemas = {p.name: json.loads(p.read_text(encoding="utf-8")) for p in schema_dir.glob("*.schema.json")}
    for name, schema in schemas.items():
        jsonschema.Draft7Validator.check_schema(schema)
    return schemas


def make_validator(schemas, name):
    """A validator for schema `name` that resolves references to the other schema files."""
    schema = schemas[name]
    try:  # jsonschema 4.18 and later
        from referencing import Registry, Resource
        from referencing.jsonschema import DRAFT7

        registry = Registry().with_resources((n, Resource.from_contents(s, default_specification=DRAFT7))
                                             for n, s in schemas.items())
        return jsonschema.Draft7Validator(schema, registry=registry)
    except ImportError:  # Debian 12's jsonschema 4.10
        resolver = jsonschema.RefResolver(base_uri=name, referrer=schema, store=dict(schemas))
        return jsonschema.Draft7Validator(schema, resolver=resolver)


def schema_for(files, package_path):
    for pattern, name in files.items():
        if fnmatch.fnmatch(package_path, pattern):
            return name
    return None


def problems(validator, text):
    """The schema's complaints about `text`; a text that is not JSON is refused as such."""
    try:
        document = json.loads(text)
    except ValueError as e:
        return [f"not JSON: {e}"]
    return [f"{'/'.join(str(p) for p in err.absolute_path) or '(document)'}: {err.message}"
            for err in validator.iter_errors(document)]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    schema_dir = root / "docs/schema"
    package = root / "content/package"
    fixtures = root / "tests/tools/story/fixtures"
    schemas = load_schemas(schema_dir)
    files = json.loads((schema_dir / "files.json").read_text(encoding="utf-8"))
    for name in files.values():
        if name not in schemas:
            print(f"docs/schema/files.json: no schema file {name}")
            return 1
    validators = {name: make_validator(schemas, name) for name in set(files.values())}
    failures = []

    checked = 0
    for path in sorted(list(package.glob("config/*.json")) + list(package.glob("chapters/*.json"))):
        rel = path.relative_to(package).as_posix()
        name = schema_for(files, rel)
        if name is None:
            failures.append(f"content/package/{rel}: no schema in docs/schema/files.json")
            continue
        checked += 1
        for p in problems(validators[name], path.read_text(encoding="utf-8")):
            failures.append(f"content/package/{rel}: {p} ({name})")

    refused = 0
    for line in (fixtures / "lint_cases.tsv").read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fixture, package_path, reader, _expected = line.split("\t", 3)
        if reader != "refused":
            continue
        name = schema_for(files, package_path)
        if name is None:
            failures.append(f"{fixture}: no schema for {package_path}")
            continue
        refused += 1
        if not problems(validators[name], (fixtures / fixture).read_text(encoding="utf-8")):
            failures.append(f"tests/tools/story/fixtures/{fixture}: the reader refuses it but {name} accepts it")

    for f in failures:
        print(f)
    print(f"validate_content: {len(schemas)} schemas, {checked} content files, {refused} refused fixtures: "
          f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
