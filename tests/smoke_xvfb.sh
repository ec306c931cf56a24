#!/usr/bin/env bash
# Drives the real gbtrox on an X display as a user would: types a listing
# name, opens a ROM through File > Open ROM with the keyboard, presses Enter,
# compares the listing with what gbtrox-cli writes, and ends with Esc.
# Usage: smoke_xvfb.sh GBTROX GBTROX_CLI
set -u
gbtrox=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d /tmp/gbtrox-smoke-XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "smoke: FAIL: $*" >&2
  echo "smoke: 0 passed, 1 failed"
  exit 1
}

# A display of our own.
for n in $(seq 91 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

head -c 40000 /dev/urandom >"$work/rom.gb"
cd "$work" || exit 1
"$gbtrox" >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^GB Trox 0\.6$' | head -n 1)
[ -n "$window" ] || fail "the window did not appear"
xdotool windowfocus --sync "$window"
sleep 0.5

xdotool type --delay 30 "listing.txt"
# File > Open ROM by its access keys: O goes only once the menu is shown,
# which adds a second visible window of the program.
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
before=$(visible_windows)
xdotool key alt+f
for _ in $(seq 100); do [ "$(visible_windows)" -gt "$before" ] && break; sleep 0.1; done
[ "$(visible_windows)" -gt "$before" ] || fail "the File menu did not open"
xdotool key o
dialog=$(timeout 20 xdotool search --sync --name '^Open ROM$' | head -n 1)
[ -n "$dialog" ] || fail "the Open ROM dialog did not appear"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 30 "$work/rom.gb"
xdotool key Return
for _ in $(seq 50); do xdotool search --name '^Open ROM$' >/dev/null || break; sleep 0.1; done
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key Return

"$cli" --quiet "$work/rom.gb" "$work/expected.txt" || fail "gbtrox-cli failed"
for _ in $(seq 100); do
  cmp -s "$work/listing.txt" "$work/expected.txt" && break
  sleep 0.1
done
cmp -s "$work/listing.txt" "$work/expected.txt" || fail "the window's listing differs from gbtrox-cli's"

xdotool key Escape
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Esc did not end the program"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "gbtrox exited with $status"
echo "smoke: 1 passed, 0 failed"
