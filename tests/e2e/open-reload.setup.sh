#!/usr/bin/env bash
# Before open-reload: a copy of the package source folder for the preview to read (and the
# scenario to edit), beside the data folder.
set -euo pipefail
cp -r "$(cd "$(dirname "$0")/../.." && pwd)/content/package" "$1/../source"
