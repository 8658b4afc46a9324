#!/usr/bin/env bash
# Fuzzes every target of a libFuzzer build for a while, a few at a time.
#   fuzz/run_all.sh [SECONDS_EACH] [BUILD_DIR] [JOBS]
# defaults: 60 s, build-fuzz, half the cores. New inputs go to $WORK/<target>/ (default
# /tmp/solvane-fuzz), never into fuzz/corpus/; findings go to $WORK/findings/<target>/.
# Prints one line per target; exits 1 when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
jobs=${3:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
work=${WORK:-/tmp/solvane-fuzz}
mkdir -p "$work"

run_one() {
  local exe=$1 name; name=$(basename "$exe"); name=${name#fuzz_}
  local dict=()
  [ "$name" != bundle ] && [ "$name" != rich_text ] && [ "$name" != script ] && \
    [ "$name" != install_referrer ] && [ "$name" != static_path ] && dict=(-dict=fuzz/json.dict)
  mkdir -p "$work/$name" "$work/findings/$name"
  "$exe" "$work/$name" "fuzz/corpus/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name/" >"$work/$name.log" 2>&1
  local rc=$? found; found=$(ls "$work/findings/$name" | wc -l)
  echo "$name: exit $rc, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs, $found finding(s)"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}
export -f run_one
export seconds work

ls "$build"/bin/fuzz_* | xargs -P "$jobs" -I{} bash -c 'run_one {}'
status=0
for d in "$work"/findings/*/; do [ -n "$(ls -A "$d")" ] && status=1; done
exit $status
