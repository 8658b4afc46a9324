#!/usr/bin/env bash
# `solvane --open` with a character, chapter or entry that does not exist: exit status 2 and a
# message naming what exists; a --data folder that is not a preview's is refused untouched.
#   open_bad_input.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expect() {  # expect TEXT ARGS...: exit status 2 and TEXT in the message
  local text=$1
  shift
  local status=0
  "$bin/solvane" --headless --data "$work/preview" --server http://127.0.0.1:9/ "$@" >"$work/out" 2>&1 || status=$?
  if [ "$status" != 2 ] || ! grep -qF -- "$text" "$work/out"; then
    echo "solvane $* exited $status; expected 2 and '$text' in:" >&2
    cat "$work/out" >&2
    exit 1
  fi
}
expect "no character named 'Nobody'" --open Nobody
expect "characters: Rin, Yuzuki" --open Nobody
expect "AI characters: Celeste, Jun, Kira, Luna" --open Nobody
expect "Rin has no chapter '9' (1 to 4, or one of its chapter names); its chapters: Rin.Chapter1, Rin.Chapter2, Rin.Date1, Rin.Chapter3" --open Rin:9
expect "chapter Rin.Chapter2 has no entry '99' (its entries: 1, 2, 3" --open Rin:2:99
expect "Luna is an AI character: it has no chapters" --open Luna:1
expect "the character is missing" --open :2
mkdir -p "$work/player"
echo keep >"$work/player/prefs.db"
status=0
"$bin/solvane" --headless --data "$work/player" --open Rin >"$work/out" 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "is not a preview's" "$work/out" && [ "$(cat "$work/player/prefs.db")" = keep ] ||
  { echo "a player's data folder was not refused untouched (status $status):" >&2; cat "$work/out" >&2; exit 1; }
echo "open_bad_input: passed"
