#!/usr/bin/env bash
# After open-story (with a relaunch): the preview's folder is marked as a preview's, and its one player (a fresh
# device id, kept by the new process) has the server's welcome gems plus one preview grant.
set -euo pipefail
app=$1
bin=$2
test -f "$app/.solvane-preview"
accounts=$("$bin/solvane-server" admin --data "$app/../server" find preview-)
echo "$accounts" | grep -q '^accounts: 1$' || { echo "not one preview player: $accounts" >&2; exit 1; }
echo "$accounts" | grep -q $'^preview-[0-9a-f]*\t1020\t' || { echo "no preview player with 1020 gems: $accounts" >&2; exit 1; }
