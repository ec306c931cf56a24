#!/usr/bin/env bash
# How gbtrox starts: without a display it says so in one line and exits 1;
# --help and --version need no display; bad usage exits 2; and, on a real X
# display, "gbtrox ROM" starts with that ROM chosen, so that typing a listing
# name and Enter writes the listing gbtrox-cli writes for the same ROM, and
# a ROM that cannot be read is said at once and not chosen.
# Usage: gui_start_test.sh GBTROX GBTROX_CLI
set -u
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
gbtrox=$(program_path "$1")
cli=$(program_path "$2")
work_folder start
xvfb_pid=""
app_pid=""
stop_programs() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
at_exit stop_programs
environment=()
run() {  # run ARGS...: runs gbtrox under $environment; sets status, out, err, err_lines
  capture env "${environment[@]}" "$gbtrox" "$@" </dev/null
}
says_no_display() {
  [ "$status" -eq 1 ] && [ "$err_lines" -eq 1 ] && contains "$err" "graphical session" &&
    contains "$err" "gbtrox-cli works without one"
}

no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# No display at all, and a display that is named but is not there.
environment=("${no_display[@]}")
run
check "no display: one line, exit 1 (was $status: $err)" says_no_display
run "$work/some.gb"
check "no display with a ROM: one line, exit 1 (was $status: $err)" says_no_display
environment=("${no_display[@]}" DISPLAY=:65000)  # no X server listens there
run
check "a display that is not there: one line, exit 1 (was $status: $err)" says_no_display
check "the line names the display it could not reach: $err" contains "$err" ":65000"

# A display, but a Qt platform that is not there: Qt's own reason, exit 1,
# no abort.
environment=(-u WAYLAND_DISPLAY DISPLAY=:65000 QT_QPA_PLATFORM=no-such-platform)
run
check "a missing Qt platform exits 1 (was $status)" test "$status" -eq 1
check "a missing Qt platform is named, not taken for a missing display: $err" \
  contains "$err" '"no-such-platform"'

# --help and --version print and exit, with no display.
environment=("${no_display[@]}")
run --help
check "--help exits 0 (was $status: $err)" test "$status" -eq 0
check "--help shows the usage" contains "$out" "Usage: gbtrox [ROM]"
run -h
check "-h is --help" contains "$out" "Usage: gbtrox [ROM]"
run --version
check "--version exits 0 (was $status)" test "$status" -eq 0
check "--version prints the program and a version" grep -qE '^gbtrox [0-9]+\.[0-9]+' "$work/stdout"

# --help and --version that cannot be written fail, and say so.
for option in --help --version; do
  env "${no_display[@]}" "$gbtrox" "$option" >/dev/full 2>"$work/stderr"
  status=$?
  check "$option on a full disk exits 1 (was $status)" test "$status" -eq 1
  check "$option on a full disk says so: $(cat "$work/stderr")" \
    grep -q "^gbtrox: cannot write .* to standard output: No space left on device$" "$work/stderr"
done

# Bad usage is told before any display is looked for, with a display and
# without one; Qt's own options still go to Qt.
for environment_kind in no-display offscreen; do
  if [ "$environment_kind" = offscreen ]; then
    environment=(QT_QPA_PLATFORM=offscreen)
  else
    environment=("${no_display[@]}")
  fi
  run --bogus
  check "$environment_kind: an unknown option exits 2 (was $status: $err)" test "$status" -eq 2
  check "$environment_kind: an unknown option is named: $err" \
    contains "$err" "gbtrox: unknown option '--bogus'"
  run a.gb b.gb
  check "$environment_kind: two ROMs exit 2 (was $status: $err)" test "$status" -eq 2
  run a.gb -q
  check "$environment_kind: an unknown option after the ROM exits 2 (was $status: $err)" \
    test "$status" -eq 2
done
environment=("${no_display[@]}")
for option in -platform --platform; do
  run "$option" no-such-platform -style Fusion
  check "$option is Qt's: it gets the platform, which is missing (was $status: $err)" \
    contains "$err" '"no-such-platform"'
  check "$option is Qt's: no usage error (was $status)" test "$status" -eq 1
done

# gbtrox ROM on a real X display.
if ! have Xvfb || ! have xdotool; then
  skip "gbtrox ROM on an X display: Xvfb or xdotool is missing (Debian packages xvfb, xdotool)"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(head -n 1 "$work/display")
  if [ -z "$display" ]; then
    check "Xvfb started (its log: $(cat "$work/xvfb.log"))" false
  else
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR="$work/runtime"
    # Leaks inside Qt's X11 libraries are not this program's to mend.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    mkdir "$work/roms" "$work/out"
    head -c 3000 /dev/urandom >"$work/roms/pick me.gb"
    "$cli" --quiet "$work/roms/pick me.gb" "$work/expected.txt"
    # Started from another folder with a relative name, as a shell would.
    (cd "$work/out" && exec "$gbtrox" "../roms/pick me.gb" >"$work/app.log" 2>&1) &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --name '^GB Trox' | head -n 1)
    check "the window appears" test -n "$window"
    if [ -n "$window" ]; then
      xdotool windowfocus --sync "$window"
      sleep 0.5
      xdotool type --delay 20 "listing.txt"
      xdotool key Return
      for _ in $(seq 300); do
        cmp -s "$work/out/listing.txt" "$work/expected.txt" && break
        sleep 0.1
      done
      check "the listing of the ROM named on the command line, its header naming the full path" \
        cmp -s "$work/out/listing.txt" "$work/expected.txt"
      xdotool key Escape
      for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    fi
    if kill -0 "$app_pid" 2>/dev/null; then
      check "Esc ends the program" false
    else
      wait "$app_pid"
      status=$?
      app_pid=""
      check "gbtrox exits 0 (was $status: $(cat "$work/app.log"))" test "$status" -eq 0
    fi

    # A ROM that cannot be read is said at once, on standard error and in a
    # box, and nothing is chosen: a file of that name made afterwards is not
    # what Enter lists, Enter asks for a ROM. A FIFO is not waited on.
    mkfifo "$work/roms/fifo.gb"
    boxes() { xdotool search --onlyvisible --pid "$app_pid" --name '^GB Trox$' 2>/dev/null; }
    wait_box() {
      local found=""
      for _ in $(seq 200); do found=$(boxes | head -n 1); [ -n "$found" ] && break; sleep 0.1; done
      echo "$found"
    }
    close_box() {
      xdotool windowfocus --sync "$1" key Return
      for _ in $(seq 100); do [ -z "$(boxes)" ] && break; sleep 0.1; done
    }
    for unreadable in nope.gb ../roms ../roms/fifo.gb; do
      rm -f "$work/out/listing.txt" "$work/out/nope.gb"
      (cd "$work/out" && exec timeout 60 "$gbtrox" "$unreadable" >"$work/app.log" 2>&1) &
      app_pid=$!
      box=$(wait_box)
      check "gbtrox $unreadable shows a box at once" test -n "$box"
      check "gbtrox $unreadable says why on standard error: $(cat "$work/app.log")" \
        grep -q "^gbtrox: Cannot open the ROM \"$unreadable\": " "$work/app.log"
      [ -n "$box" ] && close_box "$box"
      window=$(xdotool search --onlyvisible --pid "$app_pid" --name '^GB Trox ' | head -n 1)
      if [ -n "$window" ]; then
        head -c 100 /dev/urandom >"$work/out/nope.gb"
        xdotool windowfocus --sync "$window"
        xdotool type --delay 20 "listing.txt"
        xdotool key Return
        box=$(wait_box)
        check "after gbtrox $unreadable no ROM is chosen: Enter asks for one" test -n "$box"
        [ -n "$box" ] && close_box "$box"
        xdotool windowfocus --sync "$window" key Escape
      fi
      wait "$app_pid"
      status=$?
      app_pid=""
      check "gbtrox $unreadable ends with status 0 once closed (was $status)" test "$status" -eq 0
      check "gbtrox $unreadable listed nothing" test ! -e "$work/out/listing.txt"
    done
  fi
fi

summary "gui start"
