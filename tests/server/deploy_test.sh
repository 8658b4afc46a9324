#!/usr/bin/env bash
# Follows the install steps of docs/server.md into a staging root, as a new operator would:
# deploy_test.sh BUILD_DIR DOC. Then checks what they left: the files and their modes, the
# service user and the enabled unit, `systemd-analyze verify` of the unit, and the installed
# program answering with the installed configuration and content.
set -euo pipefail
build=$(cd "$1" && pwd)
doc=$2
stage=$(mktemp -d)
run=$(mktemp -d)
trap 'kill ${server_pid:-} 2>/dev/null || true; rm -rf "$stage" "$run"' EXIT
fail() { echo "deploy: $*" >&2; exit 1; }

for tool in systemd-sysusers systemctl systemd-analyze curl; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

# The shell block after the marker line is the install step.
steps=$(awk '/<!-- install steps -->/ {f = 1; next} f && /```sh/ {g = 1; next} g && /```/ {exit} g {print}' "$doc")
[ -n "$steps" ] || fail "no install steps found in $doc"

# Each step as it applies to a staging root instead of the running system.
mkdir -p "$stage/etc"
while IFS= read -r line; do
  cmd=$(echo "$line" | sed -e 's/^ *//' -e 's/^sudo //')
  case "$cmd" in
    "" | \#*) ;;
    "cmake --install build"*) DESTDIR="$stage" cmake --install "$build" ${cmd#cmake --install build} >/dev/null ;;
    "systemd-sysusers")
      # Creating users in a root needs root; as another user that one check is left out.
      if [ "$(id -u)" -eq 0 ]; then systemd-sysusers --root="$stage" >/dev/null 2>&1; fi ;;
    "systemctl daemon-reload") ;;  # no manager runs in a staging root
    "systemctl enable --now "*) systemctl --root="$stage" enable ${cmd#systemctl enable --now } >/dev/null 2>&1 ;;
    *) fail "a step this test cannot stage: $line" ;;
  esac
done <<< "$steps"

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
unit="$stage$prefix/lib/systemd/system/solvane-server.service"
[ -f "$unit" ] || fail "no unit at $unit"
exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
bin=${exec_line%% *}
conf=${exec_line##* --config }
[ -x "$stage$bin" ] || fail "ExecStart names $bin, which was not installed"
[ -f "$stage$conf" ] || fail "ExecStart reads $conf, which was not installed"
[ -f "$stage$prefix/lib/sysusers.d/solvane-server.conf" ] || fail "no sysusers entry"
if [ "$(id -u)" -eq 0 ]; then
  grep -q '^solvane:' "$stage/etc/passwd" || fail "systemd-sysusers created no user solvane"
fi
[ -L "$stage/etc/systemd/system/multi-user.target.wants/solvane-server.service" ] || fail "the unit is not enabled"
mode=$(stat -c %a "$stage$conf")
[ "$mode" = 640 ] || fail "the configuration is mode $mode, not 640"
content=$(sed -n 's/^content_root = //p' "$stage$conf")
[ -n "$content" ] && [ -d "$stage$content/Solvane" ] || fail "content_root \"$content\" holds no content package"
grep -q '^# welcome_gems = ' "$stage$conf" || fail "the configuration does not list the defaults"

# The unit as the manager would read it; it runs the staged program here.
mkdir -p "$run/unit"
sed "s|^ExecStart=$bin|ExecStart=$stage$bin|" "$unit" > "$run/unit/solvane-server.service"
verify=$(systemd-analyze verify "$run/unit/solvane-server.service" 2>&1) || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify warns: $verify"

# The installed program with the installed configuration; only the state folder and the
# content root are moved into the staging root.
SOLVANE_SERVER_ACCESS_LOG=off "$stage$bin" --config "$stage$conf" --data "$run/state" \
  --content-root "$stage$content" --listen 127.0.0.1:0 >"$run/out" 2>"$run/err" &
server_pid=$!
url=""
for _ in $(seq 1 200); do
  url=$(sed -n 's/^listening on //p' "$run/out")
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || fail "the installed server did not start: $(cat "$run/err")"
curl -fsS "$url/healthz" >/dev/null || fail "no answer on /healthz"
curl -fsS "$url/config.json" >/dev/null || fail "the installed content is not served"
db_mode=$(stat -c %a "$run/state/solvane.db")
[ "$db_mode" = 600 ] || fail "the database is mode $db_mode, not 600"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the installed server did not stop cleanly"
server_pid=""
echo "deploy: staged, verified and served from $prefix"
