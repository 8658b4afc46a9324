#!/usr/bin/env bash
# `cmake --install` of the app into a staging folder under another prefix, then the
# installed program run from there: the files land in the GNU layout, the icon exists in
# every hicolor size at its size, the desktop entry passes desktop-file-validate and points
# at the installed program; the installed app, in a window on a virtual display, reads its
# content from the install, shows the title and the icon, and reaches onboarding.
# install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
for tool in desktop-file-validate Xvfb xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh)"; exit 77; }
done
work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  "$e2e/server_control.sh" "$work" "$bin" stop >/dev/null 2>&1 || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install: $*"; exit 1; }

prefix=/opt/solvane-test
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" --component app >"$work/install.log" \
  || { cat "$work/install.log"; fail "cmake --install failed"; }
root="$stage$prefix"
id=com.quarnix.ai.solvane
[ -x "$root/bin/solvane" ] || fail "no program at bin/solvane"
[ -f "$root/share/solvane/resources/Config/AppConfig.json" ] || fail "no content under share/solvane/resources"

# Every icon size, with the picture's own size matching its folder (PNG header: width, height).
for size in 16 22 24 32 48 64 128 256 512; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no $size px icon"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the $size px icon is ${w}x${h}"
done

entry="$root/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Exec=$prefix/bin/solvane" "$entry" || fail "the entry does not start $prefix/bin/solvane"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon $id"

# The installed program in a real window, run from an unrelated folder.
display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
"$e2e/server_control.sh" "$work" "$bin" start
unset SDL_VIDEODRIVER SOLVANE_RESOURCES
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && SDL_AUDIODRIVER=dummy exec "$root/bin/solvane" --data "$work/app" \
  --server "$(cat "$work/server.url")/" --script "$here/install.scn" --speed 5 >"$work/app.log" 2>&1) &
app_pid=$!
wid=""
for _ in $(seq 1 300); do
  wid=$(xdotool search --pid "$app_pid" 2>/dev/null | head -1) || true
  [ -n "$wid" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$wid" ] || { tail -20 "$work/app.log"; fail "no window"; }
sleep 1
title=$(xdotool getwindowname "$wid")
[ "$title" = "Solvane" ] || fail "the window's title is \"$title\""
xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (128 x 128)" || fail "the window has no 128 px icon"
wait "$app_pid" || { tail -20 "$work/app.log"; fail "the scenario failed"; }
app_pid=""
grep -q "passed" "$work/app.log" || { tail -20 "$work/app.log"; fail "the scenario did not pass"; }
grep -hq "content: $root/share/solvane/resources" "$work/app.log" "$work/app/solvane.log" 2>/dev/null \
  || { grep -h "content:" "$work/app.log" "$work/app/solvane.log"; fail "the app did not read the installed content"; }
echo "install: files, icons, desktop entry, title, window icon and installed content all right"
