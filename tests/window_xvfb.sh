#!/usr/bin/env bash
# The real gbtrox on an X display of its own, driven with real key presses
# and mouse clicks (xdotool), once under a window manager (openbox) and once
# without one. Each case of the table starts the program afresh in a folder
# of its own, opens a message box, the About box or the Open ROM dialog,
# types one key into it, and then checks what is on screen and on disk: the
# box closed once and no other box came, the program still runs, no run
# started, no file was written or emptied. Further cases: one Enter gives one
# box or one run, Esc in the window ends the program, and the Enter of a
# drop-down list stays in that list.
#
# Usage: window_xvfb.sh GBTROX GBTROX_CLI [MODE...]   (MODE: openbox, bare)
set -u
gbtrox=$(realpath "$1")
cli=$(realpath "$2")
shift 2
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(openbox bare)
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
need_programs "Debian packages xvfb, xdotool, inotify-tools" Xvfb xdotool inotifywait

work_folder xvfb
xvfb_pid="" wm_pid="" app_pid="" watch_pid="" mount_point=""
stop_everything() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ -n "$mount_point" ]; then
    umount "$mount_point" 2>/dev/null
    rmdir "$mount_point" 2>/dev/null
  fi
}
at_exit stop_everything
trap "exit 130" INT TERM

# Waits until the command succeeds, trying every tenth of a second; false
# after the number of tries. Bounds a wait; no result depends on its length.
wait_until() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# xdotool, tried again when its connection to the X server fails at once,
# which a busy machine with few cores now and then makes happen.
xdo() {
  local attempt
  for attempt in 1 2 3; do
    xdotool "$@" 2>"$work/xdotool.err" && return 0
    grep -q "Can't open display" "$work/xdotool.err" || break
  done
  cat "$work/xdotool.err" >&2
  return 1
}

# --- the display -----------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_known() { [ -s "$work/display" ]; }
wait_until 100 display_known || { echo "window_xvfb: FAIL: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

version=$("$cli" --version | sed -n 's/^gbtrox-cli //p')
main_title="^GB Trox ${version//./\\.}\$"
box_title='^GB Trox$'
dialog_title='^Open ROM$'

start_wm() {
  command -v openbox >/dev/null || return 1
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 100 wm_running
}

stop_wm() {
  [ -n "$wm_pid" ] || return 0
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
}

# --- the program -----------------------------------------------------------
windows_named() {  # the program's visible windows whose title matches
  xdo search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null
}
count_named() { windows_named "$1" | wc -l; }
none_named() { [ "$(count_named "$1")" -eq 0 ]; }
visible_windows() { xdo search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }

# Gives the window the keyboard, as a click on it or the window manager
# would, and waits until the X server says it has it.
focus() {
  local window=$1
  has_focus() { [ "$(xdo getwindowfocus 2>/dev/null)" = "$window" ]; }
  has_focus && return 0
  if [ -n "$wm_pid" ]; then
    xdo windowactivate --sync "$window" 2>/dev/null
  else
    xdo windowfocus --sync "$window" 2>/dev/null
  fi
  wait_until 100 has_focus
}

# Waits for the one visible window of that title and prints its id.
wait_window() {
  local title=$1 tries=${2:-150} found=""
  # shellcheck disable=SC2317  # run through wait_until, which shellcheck does not follow out of $(wait_window)
  found_one() {
    found=$(windows_named "$title" | head -n 1)
    [ -n "$found" ] || ! kill -0 "$app_pid" 2>/dev/null
  }
  wait_until "$tries" found_one && [ -n "$found" ] || return 1
  echo "$found"
}

# start_program: gbtrox in the case's folder, with the environment of
# app_env (NAME=VALUE words).
app_env=()
start_program() {
  # On a busy machine with few cores a client's connection to the X server
  # now and then fails at once ("could not connect to display"); such a
  # start, which never reached the program's own code, is tried again.
  local attempt
  for attempt in 1 2 3; do
    (cd "$case_dir" && exec env "${app_env[@]}" "$gbtrox") >"$case_dir.log" 2>&1 &
    app_pid=$!
    main_window=$(wait_window "$main_title" 600) && break
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" 2>/dev/null
      app_pid=""
      if grep -q 'could not connect to display' "$case_dir.log" && [ "$attempt" -lt 3 ]; then
        echo "    (the program could not connect to the X server; started again)" >&2
        continue
      fi
    fi
    problem "the window did not appear; the program said: $(head -n 3 "$case_dir.log" | tr '\n' ' ')"
    return 1
  done
  focus "$main_window" || { problem "the window did not take the keyboard"; return 1; }
  eval "$(xdo getwindowgeometry --shell "$main_window")"
  menu_bar=$((HEIGHT - 345))  # the area under the menu bar is 584 x 345
}

# A click at a place of the window, in pixels of the area under the menu bar.
click_at() {
  xdo mousemove --window "$main_window" "$1" $(($2 + menu_bar)) click 1
}
click_first_file() { click_at 184 18; }  # the first row of File1
click_out_file() { click_at 152 257; }
click_about() { click_at 344 232; }
click_start() { click_at 344 56; }

type_text() { xdo type --delay 15 "$1"; }

# File > Open ROM by the access keys; the item goes only once the menu shows.
open_rom_dialog() {
  local before
  before=$(visible_windows)
  more_windows() { [ "$(visible_windows)" -gt "$before" ]; }
  xdo key alt+f
  wait_until 100 more_windows || { problem "the File menu did not open"; return 1; }
  xdo key o
  dialog=$(wait_window "$dialog_title") || { problem "the Open ROM dialog did not appear"; return 1; }
  focus "$dialog" || problem "the Open ROM dialog did not take the keyboard"
}

# Proves the window takes input again and that no box is open: the Open ROM
# dialog (or, where that is the case under test, the About box) opens, it is
# the only window besides the main one, and Esc (Enter) closes it.
probe_window_is_free() {
  local what=$1
  focus "$main_window" || { problem "the window did not get the keyboard back"; return 1; }
  if [ "$what" = dialog ]; then
    open_rom_dialog || return 1
    [ "$(count_named "$box_title")" -eq 0 ] || problem "a message box is open beside the dialog"
    xdo key Escape
    wait_until 100 none_named "$dialog_title" || problem "Esc did not cancel the probing dialog"
  else
    click_about
    local box
    box=$(wait_window "$box_title") || { problem "the window took no click"; return 1; }
    [ "$(count_named "$dialog_title")" -eq 0 ] || problem "an Open ROM dialog is open again"
    [ "$(count_named "$box_title")" -eq 1 ] || problem "more than one box is open"
    focus "$box" && xdo key Return
    wait_until 100 none_named "$box_title" || problem "Enter did not close the About box"
  fi
  focus "$main_window"
}

end_with_esc() {
  focus "$main_window" || problem "the window did not get the keyboard back"
  xdo key Escape
  ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_until 100 ended || { problem "Esc in the window did not end the program"; return 1; }
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 0 ] || problem "gbtrox ended with status $status"
}

# --- what happens on disk ----------------------------------------------------
start_watch() {
  inotifywait -m -e modify,close_write,create,delete,moved_to,moved_from,attrib \
    --format '%e %f' "$case_dir" >"$case_dir.events" 2>"$case_dir.watch" &
  watch_pid=$!
  # The shell makes the file when it starts inotifywait, which may be a
  # moment after this first looks.
  watching() { grep -qs 'Watches established' "$case_dir.watch"; }
  wait_until 100 watching || problem "inotifywait did not start"
}

stop_watch() {
  kill "$watch_pid" 2>/dev/null
  wait "$watch_pid" 2>/dev/null
  watch_pid=""
}

# A fresh folder: three ROMs, a file of the user's that no run may touch.
new_case_folder() {
  case_dir="$work/case-$((passes + failures + skips + 1))"
  mkdir -p "$case_dir"
  head -c 4096 /dev/urandom >"$case_dir/rom.gb"
  head -c 300 /dev/urandom >"$case_dir/second.gb"
  head -c 300 /dev/urandom >"$case_dir/other.gbc"
  printf "the user's own text\n" >"$case_dir/keep.txt"
  (cd "$case_dir" && sha256sum rom.gb second.gb other.gbc keep.txt) >"$case_dir.sums"
}

files_unchanged() {
  (cd "$case_dir" && sha256sum --quiet -c "$case_dir.sums" >/dev/null 2>&1) ||
    problem "a file of the folder was changed"
  [ ! -s "$case_dir.events" ] || problem "files were written: $(tr '\n' ' ' <"$case_dir.events")"
}

# --- getting each box up -------------------------------------------------------
# Each prints nothing and leaves the box or dialog open; "skip: reason" on
# stdout where the case cannot run here.
open_no_rom() { click_out_file; type_text keep.txt; xdo key Return; }
open_no_name() { click_first_file; click_out_file; xdo key Return; }
open_same_file() { click_first_file; click_out_file; type_text rom.gb; xdo key Return; }
open_disk_full() { click_first_file; click_out_file; type_text /dev/full; xdo key Return; }
open_failing_listing() { click_first_file; click_out_file; type_text missing/out.txt; xdo key Return; }
# A named pipe no program reads: opening it to write would wait for ever.
open_fifo_listing() { click_first_file; click_out_file; type_text lst.fifo; xdo key Return; }
open_about() { click_out_file; type_text keep.txt; click_about; }
open_drive_not_ready() {
  click_out_file
  type_text keep.txt
  # The drive list lists the new volume; now it goes away. Shift+Tab three
  # times reaches the drive list, End chooses its last drive, the new one.
  umount "$mount_point" && rmdir "$mount_point" && mount_point=""
  xdo key shift+Tab shift+Tab shift+Tab End
}

# Mounts a volume whose name sorts after every other, for the drive list to
# show; the program must start after this. False, with skip_reason, where
# that cannot be done here.
prepare_drive_not_ready() {
  skip_reason=""
  [ -r /proc/self/mountinfo ] || { skip_reason="no /proc/self/mountinfo, so no list of volumes"; return 1; }
  # The drive list must hold the volume of the folder the program starts in.
  if ! awk -v dir="$case_dir" 'index(dir "/", ($5 == "/" ? "" : $5) "/") == 1 { found = 1 }
                               END { exit !found }' /proc/self/mountinfo; then
    skip_reason="the working folder lies on no volume of the system's list (a chroot?)"
    return 1
  fi
  mount_point=$(mktemp -d "/~gbtrox-drive-XXXXXX" 2>/dev/null) ||
    { mount_point=""; skip_reason="the root folder cannot be written"; return 1; }
  if ! mount -t tmpfs -o size=1m gbtrox-test "$mount_point" 2>/dev/null; then
    rmdir "$mount_point"
    mount_point=""
    skip_reason="mounting a tmpfs is not allowed here"
    return 1
  fi
  if ! awk -v p="$mount_point" '$5 == p { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    skip_reason="a volume mounted here does not show in the system's list of volumes"
    return 1
  fi
  local last
  last=$(awk '{ print $5 }' /proc/self/mountinfo | LC_ALL=C sort -u | tail -n 1)
  [ "$last" = "$mount_point" ] || { skip_reason="another volume sorts after $mount_point"; return 1; }
}

# A message box is wide enough for a title bar that shows its title whole
# beside the window manager's icon and buttons (openbox cuts "GB Trox" to
# "G..." on a box of 137 pixels), and for its text.
box_is_wide_enough() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdo getwindowgeometry --shell "$1")"
  [ "$WIDTH" -ge 240 ] || problem "the box is $WIDTH pixels wide, not 240 or more"
}

# One case: a box (or the dialog) is opened, one key is typed into it.
#   kind: no_rom no_name same_file disk_full failing_listing fifo_listing about
#         drive_not_ready dialog
#   key: Return Escape space
box_case() {
  local kind=$1 key=$2 title=$box_title probe=dialog
  [ "$kind" = dialog ] && { title=$dialog_title; probe=about; }
  new_case_folder
  if [ "$kind" = drive_not_ready ] && ! prepare_drive_not_ready; then
    finish_case "$kind × $key" "skip: $skip_reason"
    return
  fi
  [ "$kind" = fifo_listing ] && mkfifo "$case_dir/lst.fifo"
  start_program || { finish_case "$kind × $key"; return; }
  if [ "$kind" = dialog ]; then
    # Chosen before: a ROM and a listing that a run would overwrite.
    click_first_file
    click_out_file
    type_text keep.txt
  fi
  start_watch
  case $kind in
    dialog) open_rom_dialog ;;
    *) "open_$kind" ;;
  esac
  local window
  if window=$(wait_window "$title"); then
    [ "$(count_named "$title")" -eq 1 ] || problem "more than one box opened"
    [ "$kind" = dialog ] || box_is_wide_enough "$window"
    focus "$window" || problem "the box did not take the keyboard"
    if [ "$kind" = dialog ] && [ "$key" = Return ]; then
      # The dialog starts in the working folder. Typing opens a list of
      # completions, which Tab takes (or, with none open, Tab goes on to
      # the next control); Enter then presses Open.
      type_text second.gb
      xdo key Tab
    fi
    xdo key "$key"
    if [ "$kind" = dialog ] && [ "$key" = space ]; then
      # Space goes to the dialog's name box and the dialog stays: Esc
      # cancels it (had Space closed it, Esc would end the program).
      xdo key Escape
    fi
    wait_until 100 none_named "$title" || problem "$key did not close the box"
    probe_window_is_free "$probe"
  else
    problem "no box opened"
  fi
  kill -0 "$app_pid" 2>/dev/null || problem "the program ended"
  stop_watch
  files_unchanged
  if [ "$kind" = dialog ] && [ "$key" = Return ]; then
    # The dialog's file is the ROM now: Enter lists it into keep.txt.
    focus "$main_window"
    xdo key Return
    "$cli" --quiet "$case_dir/second.gb" "$case_dir/expected.txt"
    listed() { cmp -s "$case_dir/keep.txt" "$case_dir/expected.txt"; }
    wait_until 100 listed || problem "Enter after the dialog did not list the dialog's file"
  fi
  if [ "$kind" = drive_not_ready ] && [ "$key" = Return ]; then
    # The lists are back in the folder the user was in: its first ROM is
    # the one Enter lists.
    click_first_file
    click_out_file
    xdo key ctrl+a
    type_text out.txt
    xdo key Return
    "$cli" --quiet "$case_dir/rom.gb" "$case_dir/expected.txt"
    listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
    wait_until 100 listed || problem "after Drive not ready the lists are not in the folder the user was in"
  fi
  [ "$kind" = failing_listing ] && [ -e "$case_dir/missing" ] && problem "missing/ was made"
  [ -n "$app_pid" ] && end_with_esc
  finish_case "$kind × $key"
}

finish_case() {
  local name=$1 verdict=${2:-}
  [ -n "$app_pid" ] && { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""; }
  if [[ "$verdict" == skip:* ]]; then
    case_problems=()
    skip "$name (${verdict#skip: })"
  elif end_case "$name"; then
    echo "  ok   $name"
  fi
}

# --- the other cases -----------------------------------------------------------
# Enter typed in OutFile with a ROM and a name: exactly one run, whose
# listing is what gbtrox-cli writes.
enter_runs_once() {
  new_case_folder
  start_program || { finish_case "Enter with a ROM and a name runs once"; return; }
  click_first_file
  click_out_file
  type_text out.txt
  start_watch
  xdo key Return
  "$cli" --quiet "$case_dir/rom.gb" "$case_dir/expected.txt"
  listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
  wait_until 100 listed || problem "the listing differs from gbtrox-cli's"
  probe_window_is_free dialog
  stop_watch
  local writes
  writes=$(grep -c '^CLOSE_WRITE,CLOSE out.txt$' "$case_dir.events")
  [ "$writes" -eq 1 ] || problem "out.txt was written by $writes runs"
  [ "$(count_named "$box_title")" -eq 0 ] || problem "a box opened"
  end_with_esc
  finish_case "Enter with a ROM and a name runs once"
}

# A click on START with no ROM: one box; Enter closes it, no second one.
start_click_shows_one_box() {
  new_case_folder
  start_program || { finish_case "a click on START with no ROM shows one box"; return; }
  start_watch
  click_start
  local box
  if box=$(wait_window "$box_title"); then
    focus "$box" && xdo key Return
    wait_until 100 none_named "$box_title" || problem "Enter did not close the box"
    probe_window_is_free dialog
  else
    problem "no box opened"
  fi
  stop_watch
  files_unchanged
  end_with_esc
  finish_case "a click on START with no ROM shows one box"
}

# Enter in the open file-type list picks the item there and starts no run;
# the list then shows the Game Boy Color files, and the ROM picked from it
# is the one the next Enter lists.
enter_in_drop_down_list_stays_there() {
  new_case_folder
  start_program || { finish_case "Enter in the open file-type list stays there"; return; }
  click_out_file
  type_text out.txt
  start_watch
  local before
  before=$(visible_windows)
  more_windows() { [ "$(visible_windows)" -gt "$before" ]; }
  xdo key shift+Tab alt+Down  # Estensione, and open its list
  wait_until 100 more_windows || problem "the file-type list did not open"
  xdo key Down Return
  fewer_windows() { [ "$(visible_windows)" -le "$before" ]; }
  wait_until 100 fewer_windows || problem "Enter did not close the file-type list"
  probe_window_is_free dialog
  stop_watch
  files_unchanged
  click_first_file  # other.gbc, the only Game Boy Color file
  click_out_file
  xdo key Return
  "$cli" --quiet "$case_dir/other.gbc" "$case_dir/expected.txt"
  listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
  wait_until 100 listed || problem "the file list did not show the Game Boy Color files"
  end_with_esc
  finish_case "Enter in the open file-type list stays there"
}

# A menu opened by its access key or by a click and closed with Esc leaves
# the menu bar in its keyboard mode, where Enter opens the menu again; a
# second Esc leaves the menu bar, not the program, and what is typed then
# goes to the name box: the name and Enter give the listing.
esc_leaves_the_menu_bar() {
  local how=$1 name="Esc, Esc after the File menu opened by $1 leaves only the menu bar"
  new_case_folder
  start_program || { finish_case "$name"; return; }
  click_first_file
  click_out_file
  local before
  before=$(visible_windows)
  more_windows() { [ "$(visible_windows)" -gt "$before" ]; }
  fewer_windows() { [ "$(visible_windows)" -le "$before" ]; }
  if [ "$how" = keys ]; then xdo key alt+f; else click_at 14 $((-menu_bar / 2)); fi
  wait_until 100 more_windows || problem "the File menu did not open"
  xdo key Escape
  wait_until 100 fewer_windows || problem "Esc did not close the File menu"
  # Enter in the menu bar opens the menu it stands on, and starts no run.
  xdo key Return
  wait_until 100 more_windows || problem "Enter in the menu bar did not open the File menu"
  [ "$(count_named "$box_title")" -eq 0 ] || problem "Enter in the menu bar started a run"
  xdo key Escape
  wait_until 100 fewer_windows || problem "Esc did not close the File menu again"
  xdo key Escape
  type_text out.txt
  xdo key Return
  "$cli" --quiet "$case_dir/rom.gb" "$case_dir/expected.txt"
  listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
  wait_until 100 listed || problem "the name typed after the second Esc did not give the listing"
  if kill -0 "$app_pid" 2>/dev/null; then
    end_with_esc
  else
    problem "the second Esc ended the program"
    app_pid=""
  fi
  finish_case "$name"
}

# The folder list from the keyboard: Space and Right open the selected
# folder, Left and Backspace the parent. The folder the keys end in is the
# one the file list shows: its first file, listed, says which it is.
folder_keys() {
  local keys=$1 expected=$2 name="the keys $1 in the folder list end in the folder of $2"
  new_case_folder
  mkdir -p "$case_dir/sub"
  head -c 2000 /dev/urandom >"$case_dir/sub/inner.gb"
  start_program || { finish_case "$name"; return; }
  click_out_file
  xdo key shift+Tab shift+Tab shift+Tab shift+Tab  # Estensione, File1, Drive1, Dir1
  # shellcheck disable=SC2086  # one key a word
  xdo key --delay 100 $keys
  click_first_file
  click_out_file
  type_text out.txt
  xdo key Return
  "$cli" --quiet "$case_dir/$expected" "$case_dir/expected.txt"
  listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
  wait_until 100 listed || problem "the file list does not show the folder of $expected"
  [ -n "$app_pid" ] && end_with_esc
  finish_case "$name"
}

# A window larger than the screen (a desktop scale of 2.5 makes it 1460
# pixels wide on a screen of 1280) has its top-left corner on the screen:
# the title bar and the menus can be reached. A window that fits stands in
# the middle of the screen.
window_stays_on_screen() {
  local scale=$1 name="at a scale of $1 the window stands on the screen"
  # shellcheck disable=SC2034  # getwindowgeometry --shell sets all six: each is local so that none leaks
  local WIDTH HEIGHT X Y SCREEN WINDOW
  new_case_folder
  app_env=(QT_SCALE_FACTOR="$scale")
  start_program || { app_env=(); finish_case "$name"; return; }
  app_env=()
  eval "$(xdo getwindowgeometry --shell "$main_window")"
  ((X >= 0 && Y >= 0)) || problem "the window's corner is at $X,$Y, off the screen"
  if [ "$WIDTH" -le 1280 ]; then
    local middle=$((X + WIDTH / 2))
    ((middle >= 630 && middle <= 650)) ||
      problem "a window that fits is not in the middle of the screen (its middle is at $middle)"
  fi
  local before
  before=$(visible_windows)
  more_windows() { [ "$(visible_windows)" -gt "$before" ]; }
  xdo key alt+f
  wait_until 100 more_windows || problem "the File menu did not open"
  xdo key Escape Escape
  end_with_esc
  finish_case "$name"
}

# SIGTERM during a run stops it after its whole lines, as it stops
# gbtrox-cli: the program says where the listing ends and exits with 143.
# The program is held (SIGSTOP) the moment the run creates its listing, sent
# SIGTERM, and let go, so that the signal comes while the run is under way.
sigterm_during_a_run() {
  local name="SIGTERM during a run: whole lines, and where they end"
  new_case_folder
  head -c 8M /dev/urandom >"$case_dir/big.gb"  # the first file of the list
  start_program || { finish_case "$name"; return; }
  click_first_file
  click_out_file
  type_text out.txt
  timeout 60 inotifywait -e create --format '%f' "$case_dir" >"$case_dir.created" \
    2>"$case_dir.watch" &
  local creation=$!
  watching() { grep -qs 'Watches established' "$case_dir.watch"; }
  wait_until 100 watching || problem "inotifywait did not start"
  xdo key Return
  wait "$creation"
  kill -STOP "$app_pid"
  kill -TERM "$app_pid"
  kill -CONT "$app_pid"
  ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_until 300 ended || problem "the program did not end"
  wait "$app_pid"
  local status=$?
  app_pid=""
  [ "$status" -eq 143 ] || problem "the program ended with status $status, not 143"
  local said
  said=$(sed -n 's/^gbtrox: The listing "out.txt" is incomplete: stopped at ROM offset \([0-9]*\) of 8388608, on SIGTERM; it ends in whole lines$/\1/p' "$case_dir.log")
  if [ -z "$said" ]; then
    problem "the program did not say where the listing ends (created: $(cat "$case_dir.created"); watch: $(cat "$case_dir.watch"); said: $(tail -n 2 "$case_dir.log" | tr '\n' ' '))"
  else
    "$cli" --quiet "$case_dir/big.gb" "$case_dir/expected.txt"
    local size lines
    size=$(stat -c %s "$case_dir/out.txt")
    lines=$(($(wc -l <"$case_dir/out.txt") - 4))
    cmp -s -n "$size" "$case_dir/out.txt" "$case_dir/expected.txt" ||
      problem "the listing is not the start of gbtrox-cli's"
    [ "$(tail -c 2 "$case_dir/out.txt" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
      problem "the listing does not end in a whole line"
    [ "$size" -lt "$(stat -c %s "$case_dir/expected.txt")" ] || problem "the run was not stopped"
    # The offset said is that of the first line the listing lacks.
    local next
    next=$(sed -n "$((lines + 5))p" "$case_dir/expected.txt" | awk '{ print $1 }')
    [ "$said" -eq "$((16#$next))" ] ||
      problem "the program said offset $said; the listing ends before $((16#$next))"
  fi
  finish_case "$name"
}

# The contact links hand their address to the desktop's opener (here a
# stand-in xdg-open that notes what it is given); where there is none on
# the PATH, a click on a link says so in a box.
links_without_and_with_an_opener() {
  local opener=$1 name="the links with $1"
  new_case_folder
  local bin=$case_dir.bin
  mkdir -p "$bin"
  if [ "$opener" = "an opener" ]; then
    printf '#!/bin/sh\necho "$*" >>"%s.opened"\n' "$case_dir" >"$bin/xdg-open"
    chmod +x "$bin/xdg-open"
  fi
  app_env=(-u BROWSER PATH="$bin")
  start_program || { app_env=(); finish_case "$name"; return; }
  app_env=()
  local link
  for link in web mail; do
    if [ "$link" = web ]; then click_at 160 318; else click_at 160 334; fi
    local box=""
    box=$(wait_window "$box_title" 30)
    if [ "$opener" = "an opener" ]; then
      [ -z "$box" ] || problem "a box opened for the $link link although an opener is there"
    elif [ -z "$box" ]; then
      problem "the $link link said nothing where no opener is installed"
    fi
    [ -n "$box" ] && { focus "$box" && xdo key Return; wait_until 100 none_named "$box_title"; }
    focus "$main_window"
  done
  if [ "$opener" = "an opener" ]; then
    opened() { [ "$(wc -l <"$case_dir.opened" 2>/dev/null)" = 2 ]; }
    wait_until 100 opened || problem "the opener did not get both addresses"
    grep -qx 'https\?://.*' <(sed -n 1p "$case_dir.opened" 2>/dev/null) ||
      problem "the web link opened: $(sed -n 1p "$case_dir.opened" 2>/dev/null)"
    grep -qx 'mailto:.*@.*' <(sed -n 2p "$case_dir.opened" 2>/dev/null) ||
      problem "the mail link opened: $(sed -n 2p "$case_dir.opened" 2>/dev/null)"
  fi
  end_with_esc
  finish_case "$name"
}

# A ROM removed while the window shows it leaves the file list: the first
# file is then the next one, which Enter lists.
removed_rom_leaves_the_list() {
  local name="a ROM removed from the disk leaves the file list"
  new_case_folder
  start_program || { finish_case "$name"; return; }
  rm "$case_dir/rom.gb"
  sleep 0.5  # the time a desktop user takes to look again
  click_first_file
  click_out_file
  type_text out.txt
  xdo key Return
  "$cli" --quiet "$case_dir/second.gb" "$case_dir/expected.txt"
  listed() { cmp -s "$case_dir/out.txt" "$case_dir/expected.txt"; }
  wait_until 100 listed || problem "the removed ROM is still in the list"
  [ -n "$app_pid" ] && end_with_esc
  finish_case "$name"
}

# Esc typed on a check box ends the program at once.
esc_on_a_check_box_ends() {
  new_case_folder
  start_program || { finish_case "Esc on a check box ends the program"; return; }
  click_out_file
  xdo key Tab Tab Tab Tab  # START, EXIT, ABOUT, CheckHex
  end_with_esc
  finish_case "Esc on a check box ends the program"
}

for mode in "${modes[@]}"; do
  if [ "$mode" = openbox ]; then
    if ! start_wm; then
      skip "the cases under openbox: openbox is not installed or did not start"
      stop_wm
      continue
    fi
    echo "== under openbox"
  else
    echo "== with no window manager"
  fi
  for kind in no_rom no_name same_file disk_full failing_listing fifo_listing about \
    drive_not_ready dialog; do
    for key in Return Escape space; do
      box_case "$kind" "$key"
    done
  done
  enter_runs_once
  start_click_shows_one_box
  enter_in_drop_down_list_stays_there
  esc_on_a_check_box_ends
  folder_keys "Down space" sub/inner.gb
  folder_keys "Down Right" sub/inner.gb
  folder_keys "Down space Left" rom.gb
  folder_keys "Down Right BackSpace" rom.gb
  window_stays_on_screen 1
  window_stays_on_screen 2.5
  sigterm_during_a_run
  removed_rom_leaves_the_list
  links_without_and_with_an_opener "no opener"
  links_without_and_with_an_opener "an opener"
  esc_leaves_the_menu_bar keys
  esc_leaves_the_menu_bar mouse
  stop_wm
done

summary window_xvfb
