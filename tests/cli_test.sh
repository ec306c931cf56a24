#!/usr/bin/env bash
# gbtrox-cli as users and scripts meet it: listings, bad input, faults,
# signals, limits and many ROMs, in one table; then the progress bar on a
# real pseudo-terminal. Every case is checked by exit status, standard
# error, the listing's bytes, and the ROMs' hashes afterwards.
# Usage: cli_test.sh GBTROX_CLI GOLDEN_DIR [SANITIZED]
set -u
export cli=$1
golden=$2
sanitized=${3:-0}
pty_run="$(cd "$(dirname "$0")" && pwd)/pty_run.py"
work=$(mktemp -d /tmp/gbtrox-cli-XXXXXX)
mounts=()
cleanup() {
  local point
  for point in "${mounts[@]}"; do umount "$point"; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0 passes=0 skips=0

# --- what the listing must be, from the listing format itself -------------

header() {  # header ROM_NAME
  printf 'ROM Deassembled: %s\r\n\r\nHEX   DEC     Opcode     Instruction\r\n\r\n' "$1"
}

zero_listing() {  # zero_listing ROM_NAME LINES: an all-zero ROM is one nop a byte
  header "$1"
  awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%05X %06d  00         nop\r\n", i, i }'
}

ends_in_line_end() { [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ]; }

instruction_lines() { echo $(($(wc -l <"$1") - 4)); }

# zero_prefix FILE ROM_NAME ROM_SIZE: FILE holds the listing of an all-zero
# ROM up to a whole line, and not all of it.
zero_prefix() {
  local lines
  [ -s "$1" ] && ends_in_line_end "$1" || return 1
  lines=$(instruction_lines "$1")
  [ "$lines" -lt "$3" ] && zero_listing "$2" "$lines" | cmp -s - "$1"
}

# stopped_where FILE: the offset the message says the run stopped at is the
# first one the listing lacks.
stopped_where() {
  local said
  said=$(sed -n 's/.*stopped at ROM offset \([0-9]*\) .*/\1/p' case.err)
  [ -n "$said" ] && [ "$said" -eq "$(instruction_lines "$1")" ]
}

kept() { [ "$(cat "${1:-out.lst}")" = "$(printf 'previous listing\r')" ]; }
absent() { [ ! -e "${1:-out.lst}" ]; }
same() { cmp -s "$1" "$2"; }

# --- fixtures -------------------------------------------------------------

cp "$golden/demo.gb" demo.gb
cp "$golden/demo.lst" demo.lst
cp "$golden/demo-dec-ins.lst" demo-dec-ins.lst
body() { tail -n +2 "$1"; }  # a listing without the line that names the ROM
{ header -; body demo.lst | tail -n +4; } >demo-stdin.lst
header - >header-stdin.lst
esc_name=$'esc\e[1m\r\nname.gb'
cp demo.gb "$esc_name"
{ header "$esc_name"; body demo.lst | tail -n +4; } >demo-esc.lst
truncate -s 8M zero.gb    # 8 Mi one-byte lines: a run that takes a while
truncate -s 2M zero2m.gb
truncate -s 1M zero1m.gb
mkfifo fifo.gb
mkdir folder.gb sub many
cp demo.gb sub/demo.gb
ln -s demo.gb link.gb
ln demo.gb hard.gb
for first in 0 250 500 750; do tee $(eval echo "many/rom{$first..$((first + 249))}.gb") \
  <demo.gb >/dev/null; done
{ header many/rom7.gb; body demo.lst | tail -n +4; } >demo-rom7.lst
sha256sum demo.gb "$esc_name" zero.gb zero2m.gb zero1m.gb sub/demo.gb many/*.gb >roms.sha256

# Room for the file-system faults: a small tmpfs, and one with no inode left.
declare -A unmet=()
export small=$work/small inodes=$work/inodes
mkdir "$small" "$inodes"
if mount -t tmpfs -o size=64k gbtrox-small "$small" 2>/dev/null; then
  mounts+=("$small")
  if mount -t tmpfs -o size=64k,nr_inodes=2 gbtrox-inodes "$inodes" 2>/dev/null; then
    mounts+=("$inodes")
    : >"$inodes/filler"  # the root folder and this file take both inodes
  else
    unmet[tmpfs]="cannot mount a tmpfs with an inode limit here"
  fi
else
  unmet[tmpfs]="cannot mount a tmpfs here (not root, or no mount rights)"
fi
[ "$sanitized" = 1 ] && unmet[plain]="the sanitizers reserve more address space than ulimit -v leaves"
command -v python3 >/dev/null || unmet[pty]="python3 is not installed"
command -v flock >/dev/null || unmet[flock]="flock (util-linux) is not installed"

# --- the table ------------------------------------------------------------

# row NAME STATUS MESSAGE CHECK COMMAND [NEEDS]: runs COMMAND with bash in
# the work folder, where out.lst holds an earlier listing; expects the exit
# status, MESSAGE within standard error (empty: standard error empty), and
# CHECK (shell code) true. Standard error never carries a raw ESC or CR, and
# no ROM changes. NEEDS names a condition above; unmet, the case is skipped.
row() {
  local name=$1 status=$2 message=$3 check=$4 command=$5 needs=${6:-}
  if [ -n "$needs" ] && [ -n "${unmet[$needs]:-}" ]; then
    echo "SKIP: $name: ${unmet[$needs]}"
    skips=$((skips + 1))
    return
  fi
  printf 'previous listing\r\n' >out.lst
  timeout 120 bash -c "$command" >case.out 2>case.err
  local got=$? problems=()
  if [ "$got" -eq 77 ] && [ "$status" -ne 77 ]; then
    echo "SKIP: $name: $(cat case.err)"
    skips=$((skips + 1))
    return
  fi
  [ "$got" -eq "$status" ] || problems+=("exit status $got, not $status")
  if [ -z "$message" ]; then
    [ ! -s case.err ] || problems+=("standard error not empty")
  else
    grep -qF -- "$message" case.err || problems+=("no message: $message")
  fi
  ! grep -q $'[\e\r]' case.err || problems+=("a raw control byte on standard error")
  eval "$check" || problems+=("check failed: $check")
  sha256sum --quiet -c roms.sha256 >/dev/null 2>&1 || problems+=("a ROM changed")
  if [ ${#problems[@]} -eq 0 ]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: $name: ${problems[*]}" >&2
    sed 's/^/    stderr: /' case.err | head -5 >&2
  fi
}

# Listings as the format gives them.
row "listing to a file" 0 "" 'same out.lst demo.lst' '"$cli" demo.gb out.lst'
row "listing to standard output" 0 "" 'same out.lst demo-dec-ins.lst' \
  '"$cli" --no-hex --no-opcodes demo.gb - >out.lst'
row "the header keeps a name with control bytes as given" 0 "" 'same out.lst demo-esc.lst' \
  '"$cli" esc*name.gb out.lst'
# The ROM operand.
row "missing ROM" 1 'Cannot open the ROM "absent.gb": No such file or directory' kept \
  '"$cli" absent.gb out.lst'
row "FIFO as ROM, no writer" 1 'Cannot open the ROM "fifo.gb": not a regular file' kept \
  '"$cli" fifo.gb out.lst'
row "device as ROM" 1 'Cannot open the ROM "/dev/zero": not a regular file' kept \
  '"$cli" /dev/zero out.lst'
row "folder as ROM" 1 'Cannot open the ROM "folder.gb": Is a directory' kept \
  '"$cli" folder.gb out.lst'
row "control bytes of a name are escaped" 1 \
  'Cannot open the ROM "bad\e[31m\r\nname\x9B.gb": No such file or directory' kept \
  '"$cli" $'"'"'bad\e[31m\r\nname\x9b.gb'"'"' out.lst'
row "ROM - from a file on standard input" 0 "" 'same out.lst demo-stdin.lst' \
  '"$cli" - out.lst <demo.gb'
row "ROM - from a pipe" 0 "" 'same out.lst demo-stdin.lst' 'cat demo.gb | "$cli" - out.lst'
row "ROM - from an empty stream" 0 "" 'same out.lst header-stdin.lst' ': | "$cli" - out.lst'
row "ROM - of 2 GiB" 1 'Cannot list the ROM "-": the file is 2 GiB or larger' kept \
  'truncate -s 2G huge.gb; "$cli" - out.lst <huge.gb; status=$?; rm huge.gb; exit $status'
row "stream ROM past the file-size limit" 1 \
  'Cannot read the ROM "-": cannot hold the stream in memory: File too large' kept \
  'ulimit -f 64; head -c 200000 zero.gb | "$cli" - out.lst'
row "ROM as a process substitution" 0 "" 'diff <(body out.lst) <(body demo.lst) >/dev/null' \
  '"$cli" <(cat demo.gb) out.lst'
row "ROM as /dev/fd/N" 0 "" 'diff <(body out.lst) <(body demo.lst) >/dev/null' \
  '"$cli" /dev/fd/5 out.lst 5<demo.gb'
row "ROM as a closed /dev/fd/N" 1 'Cannot read the ROM "/dev/fd/7": Bad file descriptor' kept \
  '"$cli" /dev/fd/7 out.lst'
# The listing operand.
row "same file by symbolic link" 1 \
  'link.gb: The ROM filename and the output filename cannot be the same' kept \
  '"$cli" demo.gb link.gb'
row "same file by hard link" 1 'The ROM filename and the output filename cannot be the same' kept \
  '"$cli" demo.gb hard.gb'
row "same file by another spelling" 1 \
  'The ROM filename and the output filename cannot be the same' kept '"$cli" demo.gb ./demo.gb'
row "same file as standard output" 1 \
  'The ROM filename and the output filename cannot be the same' kept '"$cli" demo.gb - >>demo.gb'
row "missing folder" 1 'Cannot create the listing "missing/out.lst": No such file or directory' \
  'absent missing/out.lst' '"$cli" demo.gb missing/out.lst'
row "/dev/full" 1 'gbtrox-cli: /dev/full: Disk Full' kept '"$cli" demo.gb /dev/full'
row "disk that fills half way" 1 "$small/out.lst: Disk Full" \
  'zero_prefix "$small/out.lst" zero1m.gb 1048576' '"$cli" zero1m.gb "$small/out.lst"' tmpfs
row "file system without a free inode" 1 \
  "Cannot create the listing \"$inodes/out.lst\": no free inodes left on its file system" \
  'absent "$inodes/out.lst"' '"$cli" demo.gb "$inodes/out.lst"' tmpfs
row "file-size limit" 1 'Cannot write the listing "out.lst": File too large' \
  'zero_prefix out.lst zero.gb 8388608' 'ulimit -f 64; "$cli" zero.gb out.lst'
row "no thread to be had, existing listing" 1 'Cannot start writing the listing "out.lst"' kept \
  'ulimit -s 1000000; ulimit -v 400000; "$cli" demo.gb out.lst' plain
row "no thread to be had, new listing" 1 'Cannot start writing the listing "new.lst"' \
  'absent new.lst' 'ulimit -s 1000000; ulimit -v 400000; "$cli" demo.gb new.lst' plain
# Standard streams closed.
row "standard output closed" 1 'Cannot write the listing "standard output": Bad file descriptor' \
  kept '"$cli" demo.gb - >&-'
row "all standard streams closed" 0 "" 'same out.lst demo.lst' \
  '"$cli" demo.gb out.lst <&- >&- 2>&-'
row "standard input closed, ROM -" 1 'Cannot read the ROM "-": Bad file descriptor' kept \
  '"$cli" - out.lst <&-'
# Two writers of one listing.
row "listing locked by another program" 1 'Cannot write the listing "out.lst": another run is writing it' \
  kept 'flock out.lst "$cli" demo.gb out.lst' flock
row "second run on a listing being written" 1 \
  'Cannot write the listing "out.lst": another run is writing it' \
  'zero_listing zero2m.gb 2097152 | cmp -s - out.lst' '
  rm -f out.lst
  "$cli" zero2m.gb out.lst & first=$!
  while [ ! -s out.lst ] && kill -0 $first 2>/dev/null; do :; done
  kill -STOP $first 2>/dev/null || { echo "the first run ended before it could be paused" >&2; exit 77; }
  "$cli" demo.gb out.lst; second=$?
  kill -CONT $first; wait $first || exit 99
  exit $second'
# Signals in the middle of a run, with a reader that takes its time.
for signal in INT:130 TERM:143 HUP:129; do
  row "SIG${signal%:*} mid-run" "${signal#*:}" "is incomplete: stopped at ROM offset" \
    'zero_prefix out.lst zero.gb 8388608 && stopped_where out.lst' "
    set -m  # else a job started with & ignores SIGINT
    rm -f pipe; mkfifo pipe
    \"\$cli\" zero.gb - >pipe & run=\$!
    { dd bs=4096 count=50 iflag=fullblock status=none >out.lst; kill -${signal%:*} \$run; cat >>out.lst; } <pipe
    wait \$run"
done
row "SIGINT while the ROM is read from a pipe" 130 'Stopped while reading the ROM "-"' kept '
  set -m
  rm -f pipe; mkfifo pipe
  "$cli" - out.lst <pipe & run=$!
  exec 3>pipe
  until ls -l /proc/$run/fd/ 2>/dev/null | grep -q memfd; do :; done
  kill -INT $run; wait $run'
row "reader of - goes away" 141 "" kept \
  '"$cli" zero.gb - | dd bs=4096 count=1 status=none of=/dev/null; exit ${PIPESTATUS[0]}'
# Usage, help and version.
row "no operands" 2 "Usage: gbtrox-cli [OPTION]... ROM LISTING" kept '"$cli"'
row "the usage lists every option" 2 "Options: [--no-hex] [--no-dec]" kept '"$cli"'
row "a missing LISTING" 2 "the LISTING is missing" kept '"$cli" demo.gb'
row "three operands" 2 "only one ROM and one LISTING" kept '"$cli" demo.gb out.lst x'
row "an unknown flag" 2 "no-such-flag" kept '"$cli" --no-such-flag demo.gb out.lst'
row "a value given to a flag" 2 "no-hex" kept '"$cli" --no-hex=false demo.gb out.lst'
row "a value given to --quiet" 2 "quiet" kept '"$cli" --quiet=2 demo.gb out.lst'
row "-q is --quiet" 0 "" 'same out.lst demo.lst' '"$cli" -q demo.gb out.lst'
row "--jobs without --output-dir" 2 "--jobs works with --output-dir only" kept \
  '"$cli" -j 2 demo.gb out.lst'
row "--jobs 0" 2 "jobs" kept '"$cli" --output-dir sub -j 0 demo.gb'
# Every option the parser takes (the usage after an error names them all)
# has its line in --help, where a short name stands at column 2 and a long
# one at 6.
help_names_every_option() {
  local option
  for option in $("$cli" 2>&1 | sed -n 's/^Options: //p' | grep -oE -- '--?[A-Za-z][A-Za-z-]*'); do
    grep -qE -- "^  (-[A-Za-z0-9], |    )?$option([=, ]|$)" case.out ||
      { echo "--help has no line for $option" >&2; return 1; }
  done
}
# The values --help gives --syntax are those the parser takes, and no other.
syntax_choices_are_the_parsers() {
  local choices choice
  choices=$(sed -n 's/^ *--syntax=\([^ ]*\) .*/\1/p' case.out)
  [ -n "$choices" ] || return 1
  for choice in ${choices//|/ }; do
    "$cli" --quiet --syntax="$choice" demo.gb choice.s || return 1
  done
  ! "$cli" --quiet --syntax=nope demo.gb choice.s 2>/dev/null
}
row "--help, as GNU tools write it" 0 "" 'grep -qx "Usage: gbtrox-cli \[OPTION\]... ROM LISTING" case.out &&
  grep -qE "^  -j, --jobs=N " case.out && grep -qx "Exit status:" case.out &&
  grep -q "^Report bugs to: [^ ]*@" case.out && grep -q "^The source.*: https*://" case.out' \
  '"$cli" --help'
row "--help names every option the parser takes" 0 "" help_names_every_option '"$cli" --help'
row "--help names the --syntax values the parser takes" 0 "" syntax_choices_are_the_parsers \
  '"$cli" --help'
row "--version" 0 "" 'grep -q "^gbtrox-cli [0-9]" case.out' '"$cli" --version'
row "--help on a full disk" 1 "cannot write the help to standard output: No space left on device" \
  kept '"$cli" --help >/dev/full'
row "--version on a full disk" 1 "cannot write the version to standard output" kept \
  '"$cli" --version >/dev/full'
# Many ROMs.
row "a thousand ROMs, few descriptors" 0 "" '[ "$(wc -l <case.out)" -eq 1000 ] &&
  [ "$(ls lists | wc -l)" -eq 1000 ] && same lists/rom7.txt demo-rom7.lst &&
  tail -q -n +2 lists/*.txt | cmp -s - <(body demo.lst | awk "{ line[NR] = \$0 }
    END { for (i = 0; i < 1000; i++) for (j = 1; j <= NR; j++) print line[j] }") &&
  grep -qxF "\"many/rom999.gb\" -> \"lists/rom999.txt\"" case.out' \
  'mkdir lists; ulimit -n 32; "$cli" --output-dir lists -j 8 many/*.gb'
row "many ROMs, one missing, one name twice" 1 'Cannot open the ROM "missing.gb"' \
  'grep -qF "Not listing the ROM \"sub/demo.gb\": its listing \"set/demo.txt\" is the listing of \"demo.gb\"" case.err &&
  same set/demo.txt demo.lst && [ "$(wc -l <case.out)" -eq 1 ] && [ "$(wc -l <case.err)" -eq 2 ]' \
  'mkdir set; "$cli" --output-dir set demo.gb missing.gb sub/demo.gb'
row "output folder missing" 1 'Cannot list into the folder "nowhere": No such file or directory' \
  'absent nowhere' '"$cli" --output-dir nowhere demo.gb'
row "standard input into a folder" 2 "cannot be listed into an output folder" kept \
  '"$cli" --output-dir sub -'
row "SIGTERM stops many ROMs" 143 "stopped by SIGTERM" kept '
  mkdir stop; rm -f pipe; mkfifo pipe
  "$cli" --output-dir stop -j 1 /dev/fd/3 demo.gb 3<pipe & run=$!
  exec 4>pipe
  until ls -l /proc/$run/fd/ 2>/dev/null | grep -q memfd; do :; done
  kill -TERM $run; wait $run'

# --- the progress bar on a pseudo-terminal --------------------------------

# bar_ok SCREEN COLUMNS: every redraw begins with CR and holds one value,
# fits in COLUMNS - 1, no value passes 100, and the last one is 100 %.
bar_ok() {
  local pieces
  [ "$(head -c 1 "$1")" = $'\r' ] || return 1
  pieces=$(tr '\r' '\n' <"$1" | sed '/^$/d')
  [ -n "$pieces" ] || return 1
  ! grep -q '%.*%' <<<"$pieces" || return 1
  [ "$(awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }' <<<"$pieces")" \
    -le $(($2 - 1)) ] || return 1
  [ "$(grep -o '[0-9]*%' <<<"$pieces" | tr -d % | sort -n | tail -1)" -eq 100 ] || return 1
  [ "$(tail -1 <<<"$pieces" | grep -o '[0-9]*%')" = 100% ]
}

# bar NAME COLUMNS STREAMS CHECK ARGS...: runs gbtrox-cli on a terminal.
bar() {
  local name=$1 columns=$2 streams=$3 check=$4
  shift 4
  if [ -n "${unmet[pty]:-}" ]; then
    echo "SKIP: bar: $name: ${unmet[pty]}"
    skips=$((skips + 1))
    return
  fi
  python3 "$pty_run" "$columns" "$streams" screen -- "$cli" "$@"
  local got=$?
  if [ "$got" -eq 0 ] && eval "$check"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: bar: $name (exit $got): $check" >&2
    od -c screen | head -4 >&2
  fi
}

head -c 149 /dev/zero >tiny.gb  # its progress values run up to 148: clamped at 100
head -c 32768 /dev/zero >step328.gb   # the run's last value is 99
bar "small ROM ends at 100 %" 80 stderr 'bar_ok screen 80' tiny.gb out.lst
bar "32 KiB ROM ends at 100 %" 80 stderr 'bar_ok screen 80' step328.gb out.lst
: >empty.gb
bar "empty ROM ends at 100 %" 80 stderr 'bar_ok screen 80' empty.gb out.lst
bar "fitted to 30 columns" 30 stderr 'bar_ok screen 30' zero1m.gb out.lst
bar "fitted to 12 columns" 12 stderr 'bar_ok screen 12' step328.gb out.lst
bar "only standard output on the terminal: no bar" 80 stdout \
  '[ ! -s screen ] && [ ! -s screen.stderr ]' step328.gb out.lst
bar "--quiet" 80 stderr '[ ! -s screen ]' --quiet step328.gb out.lst
bar "listing to the same terminal: no bar" 80 both \
  'zero_listing step328.gb 32768 | cmp -s - screen' \
  step328.gb -

echo "cli: $passes passed, $failures failed, $skips skipped"
[ "$failures" -eq 0 ]
