#!/usr/bin/env bash
# Due notifications on a desktop: while the app's window does not have the focus, a due
# notification goes to the desktop's notification daemon (a real one, dunst, on a private
# session bus; the D-Bus Notify call is watched with dbus-monitor) and no banner opens; once
# the window has the focus, the next one shows as the in-app banner and not on the desktop.
# notifications.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
for tool in Xvfb xdotool xwininfo dbus-run-session dbus-monitor dunst gdbus; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh)"; exit 77; }
done
if [ -z "${SOLVANE_IN_SESSION_BUS:-}" ]; then
  # Everything below runs on a private session bus that ends with the test.
  SOLVANE_IN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
cleanup() {
  for pid in "${app_pid:-}" "${dunst_pid:-}" "${monitor_pid:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  "$e2e/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${KEEP_NOTIFICATIONS_RUN:-}" ]; then echo "run kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() { echo "notifications: $*"; tail -20 "$work/app.log" 2>/dev/null || true; exit 1; }

display=""
for n in $(seq 191 240); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$work/monitor.log" 2>&1 &
monitor_pid=$!
dunst >"$work/dunst.log" 2>&1 &
dunst_pid=$!
owned=""
for _ in $(seq 1 100); do
  owned=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null || true)
  [ "$owned" = "(true,)" ] && break
  sleep 0.1
done
[ "$owned" = "(true,)" ] || { cat "$work/dunst.log"; fail "the notification daemon did not start"; }

# The schedule an earlier run left: one notification due in an hour, one in five.
mkdir -p "$work/app"
now=$(date +%s)
cat >"$work/app/notifications.json" <<JSON
{"next_id": 3, "permission": "allowed",
 "channels": [{"id": "Channel_Solvane_Id_0", "name": "Channel_Solvane", "importance": 3, "description": ""}],
 "scheduled": [
  {"id": 1, "channel": "Channel_Solvane_Id_0", "title": "Rin", "text": "Rin misses you", "fire_unix": $((now + 3600))},
  {"id": 2, "channel": "Channel_Solvane_Id_0", "title": "Nova", "text": "Come back for tea", "fire_unix": $((now + 18000))}
 ]}
JSON

"$e2e/server_control.sh" "$work" "$bin" start
sed "s|@DIR@|$work|g" "$here/notifications.scn.in" >"$work/notifications.scn"
unset SDL_VIDEODRIVER
SDL_AUDIODRIVER=dummy "$bin/solvane" --data "$work/app" --server "$(cat "$work/server.url")/" \
  --script "$work/notifications.scn" --speed 1 >"$work/app.log" 2>&1 &
app_pid=$!
await() {  # waits for a marker screenshot (or the app's end)
  for _ in $(seq 1 1800); do
    [ -f "$work/$1" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before $1"
    sleep 0.1
  done
  fail "no $1 within three minutes"
}
await 1-started.png
wid=$(xdotool search --sync --pid "$app_pid" | head -1)
# With no window manager a new window takes the focus; the desktop's root window takes it back.
xdotool windowfocus "$(xwininfo -root | awk '/Window id/ {print $4}')"
await 2-background.png
grep -q 'string "Rin misses you"' "$work/monitor.log" || { cat "$work/monitor.log"; fail "the desktop did not get the due notification"; }
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
wait "$app_pid" || fail "the scenario failed"
app_pid=""
grep -q "passed" "$work/app.log" || fail "the scenario did not pass"
if grep -q 'string "Come back for tea"' "$work/monitor.log"; then fail "the notification shown in the app also went to the desktop"; fi
echo "notifications: to the desktop behind the focus, as the banner in front"
