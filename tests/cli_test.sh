#!/usr/bin/env bash
# gbtrox-cli as users and scripts meet it: listings, bad input, faults,
# signals, limits and many ROMs, in one table; then the progress bar on a
# real pseudo-terminal. Every case is checked by exit status, standard
# error, the listing's bytes, and the ROMs' hashes afterwards.
# Usage: cli_test.sh GBTROX_CLI GOLDEN_DIR [SANITIZED [ONLY]]
# With ONLY (a regular expression), only the rows whose names match it run,
# and not the bar: the ThreadSanitizer build runs those of threads and signals.
# shellcheck disable=SC2016  # a row's check and command are shell code, quoted to run in the row
set -u
export cli=$1
golden=$2
sanitized=${3:-0}
only=${4:-}
pty_run="$(cd "$(dirname "$0")" && pwd)/pty_run.py"
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
work_folder cli
mounts=()
unmount_all() {
  local point
  for point in "${mounts[@]}"; do umount "$point"; done
}
at_exit unmount_all
cd "$work" || exit 1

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

# source_prefix FILE ROM: FILE ends in a whole line, and from its first
# bank on it is the start of the ROM's whole gas source, and not all of it.
source_prefix() {
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] || return 1
  "$cli" --quiet --syntax gas "$2" whole.s || return 1
  sed -n '/^; Bank 00:/,$p' "$1" >part.banks
  sed -n '/^; Bank 00:/,$p' whole.s >whole.banks
  [ -s part.banks ] && [ "$(stat -c %s part.banks)" -lt "$(stat -c %s whole.banks)" ] &&
    head -c "$(stat -c %s part.banks)" whole.banks | cmp -s - part.banks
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
for first in 0 250 500 750; do
  mapfile -t copies < <(seq -f 'many/rom%g.gb' "$first" $((first + 249)))
  tee "${copies[@]}" <demo.gb >/dev/null
done
{ header many/rom7.gb; body demo.lst | tail -n +4; } >demo-rom7.lst
# every-opcode.gb again and again: jumps, calls and data for the outputs
# that read the whole ROM, 2 MiB of it.
for _ in $(seq 6616); do cat "$golden/every-opcode.gb"; done | head -c 2M >mixed.gb
# jr to the very next byte, 8 MiB of it: a label at every other byte.
printf '\x18\x00' >labels8m.gb
for _ in $(seq 22); do cat labels8m.gb labels8m.gb >twice.gb; mv twice.gb labels8m.gb; done
head -c 32768 labels8m.gb >labels32k.gb
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "01:%04X Name%d\n", 16384 + i % 16384, i }' \
  >names.sym
# 1 MiB the trace walks nearly whole: bank 00 selects each bank in turn
# (MBC5) and calls 4000, where nop runs to the ret in the bank's last byte.
head -c 1M /dev/zero >banked.gb
put_bytes banked.gb 0x100 00 C3 50 01
put_bytes banked.gb 0x147 19
for bank in $(seq 63); do
  put_bytes banked.gb $((0x150 + 8 * (bank - 1))) 3E "$(printf %02X "$bank")" EA 00 20 CD 00 40
  put_bytes banked.gb $((bank * 0x4000 + 0x3FFF)) C9
done
put_bytes banked.gb $((0x150 + 8 * 63)) 18 FE
sha256sum demo.gb "$esc_name" zero.gb zero2m.gb zero1m.gb sub/demo.gb many/*.gb mixed.gb \
  labels8m.gb labels32k.gb banked.gb >roms.sha256

# Room for the file-system faults: a small tmpfs, and one with no inode left.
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
# A plain user for rights and per-user limits: root is exempt from both.
# shared/ is a folder anyone may write to, as /tmp is.
export shared=$work/shared
mkdir "$shared"
chmod 1777 "$shared"
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true; then
    export plain="setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all"
  else
    unmet[user]="setpriv cannot make a plain user here"
  fi
else
  export plain=""
fi
[ "$sanitized" = 1 ] && unmet[user]="the sanitizers start threads of their own"
command -v python3 >/dev/null || unmet[pty]="python3 is not installed"
command -v flock >/dev/null || unmet[flock]="flock (util-linux) is not installed"

# --- the table ------------------------------------------------------------

# row NAME STATUS MESSAGE CHECK COMMAND [NEEDS] (tests/check.sh) runs in the
# work folder, where out.lst holds an earlier listing. Standard error never
# carries a raw ESC or CR, and no ROM changes. NEEDS names a condition above.
row_setup() { printf 'previous listing\r\n' >out.lst; }
row_invariants() {
  ! grep -q $'[\e\r]' case.err || problem "a raw control byte on standard error"
  sha256sum --quiet -c roms.sha256 >/dev/null 2>&1 || problem "a ROM changed"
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
row "source onto a disk that fills half way" 1 "$small/out.s: Disk Full" \
  'source_prefix "$small/out.s" zero1m.gb' '
  rm -f "$small"/*; "$cli" --syntax gas zero1m.gb "$small/out.s"' tmpfs
row "file system without a free inode" 1 \
  "Cannot create the listing \"$inodes/out.lst\": no free inodes left on its file system" \
  'absent "$inodes/out.lst"' '"$cli" demo.gb "$inodes/out.lst"' tmpfs
row "file-size limit" 1 'Cannot write the listing "out.lst": File too large' \
  'zero_prefix out.lst zero.gb 8388608' 'ulimit -f 64; "$cli" zero.gb out.lst'
row "no thread to be had, existing listing" 1 "Cannot start writing the listing \"$shared/t.lst\"" \
  'kept "$shared/t.lst"' '
  printf "previous listing\r\n" >"$shared/t.lst"; chmod 666 "$shared/t.lst"
  $plain bash -c "ulimit -u 1; exec \"\$cli\" demo.gb \"\$shared/t.lst\""' user
row "no thread to be had, new listing" 1 "Cannot start writing the listing \"$shared/new.lst\"" \
  'absent "$shared/new.lst"' '$plain bash -c "ulimit -u 1; exec \"\$cli\" demo.gb \"\$shared/new.lst\""' user
# Helpers beside the run's writer thread (a source's bank writers, the
# walk that finds a written .sym's labels, the trace's straight-line
# reading) are a help: without a thread for them the run writes the same
# files.
same_as_unlimited() {  # same_as_unlimited COUNT FILE... ARG...: COUNT files, then the run's arguments
  local count=$1 file files
  shift
  files=("${@:1:count}")
  shift "$count"
  for file in "${files[@]}"; do mv "$file" "$file.limited"; done
  "$cli" -q "$@" || return 1
  for file in "${files[@]}"; do cmp -s "$file" "$file.limited" || return 1; done
}
row "a source with no thread for its bank writers" 0 "" \
  'same_as_unlimited 1 "$shared/one.s" --syntax gas mixed.gb "$shared/one.s"' '
  $plain bash -c "ulimit -u 2; exec \"\$cli\" -q --syntax gas mixed.gb \"\$shared/one.s\""' user
row "--trace with no thread for the straight-line reading" 0 "" \
  'same_as_unlimited 1 "$shared/traced.lst" --trace banked.gb "$shared/traced.lst"' '
  $plain bash -c "ulimit -u 2; exec \"\$cli\" -q --trace banked.gb \"\$shared/traced.lst\""' user
row "--write-sym with no thread for the labels' walk" 0 "" \
  'same_as_unlimited 2 "$shared/one.lst" "$shared/one.sym" \
    --write-sym "$shared/one.sym" mixed.gb "$shared/one.lst"' '
  $plain bash -c "ulimit -u 2; exec \"\$cli\" -q --write-sym \"\$shared/one.sym\" mixed.gb \"\$shared/one.lst\""' user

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
  choices=$(sed -n 's/^ *--syntax=\([^ ]*\).*/\1/p' case.out)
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
row "SIGTERM stops many ROMs at once" 143 "is incomplete: stopped at ROM offset" '
  for listing in par/*.txt; do ends_in_line_end "$listing" || exit 1; done' '
  mkdir par; for i in 1 2 3 4; do ln -sf zero.gb z$i.gb; done
  "$cli" --output-dir par -j 4 z1.gb z2.gb z3.gb z4.gb & run=$!
  until [ "$(find par -type f -size +0 | wc -l)" -eq 4 ] || ! kill -0 $run 2>/dev/null; do :; done
  kill -TERM $run; wait $run'

# --- every output keeps the listing's promises ----------------------------

# Reference outputs for the checks below, and files of the plain user.
"$cli" -q labels32k.gb labels32k.lst
own() { [ -z "$plain" ] || chown 65534:65534 "$@"; }
sym_kept() { [ "$(cat "${1:-w.sym}")" = "old symbols" ]; }
export -f own sym_kept
export open=$work/open
mkdir "$open"
chmod 777 "$open"

# The written .sym keeps the listing's rules.
row "--write-sym of a file read-only to its owner" 1 \
  "Cannot write the symbols \"$shared/ro.sym\": Permission denied" \
  '[ "$(cat "$shared/ro.sym")" = old ] && absent "$shared/ro.lst"' '
  echo old >"$shared/ro.sym"; own "$shared/ro.sym"; chmod 444 "$shared/ro.sym"
  $plain "$cli" -q --write-sym "$shared/ro.sym" demo.gb "$shared/ro.lst"' user
row "--write-sym keeps hard links" 0 "" \
  '[ -s a.sym ] && same a.sym b.sym && [ "$(stat -c %h a.sym)" -eq 2 ]' '
  rm -f a.sym b.sym; echo old >a.sym; ln a.sym b.sym
  "$cli" -q --write-sym a.sym labels32k.gb out.lst'
row "--write-sym keeps the owner of a file in a shared folder" 0 "" \
  '[ "$(stat -c %u "$open/root.sym")" -eq 0 ] && grep -q "^00:0002 B00_0002$" "$open/root.sym"' '
  echo old >"$open/root.sym"; chmod 666 "$open/root.sym"
  $plain "$cli" -q --write-sym "$open/root.sym" labels32k.gb "$open/c.lst"' user
row "SIGKILL leaves the .sym as it was and nothing beside it" 137 "" \
  '[ "$(cat k.sym)" = old ] && [ "$(ls -a | grep -c "^k\.sym")" -eq 1 ]' '
  echo old >k.sym
  "$cli" -q --write-sym k.sym zero.gb out.lst & run=$!
  until [ "$(head -c 3 out.lst)" = ROM ] || ! kill -0 $run 2>/dev/null; do :; done
  { kill -KILL $run; wait $run; } 2>/dev/null'
row "--write-sym of a listing another run is writing" 1 \
  'Cannot write the symbols "out.lst": another run is writing it' \
  'zero_listing zero2m.gb 2097152 | cmp -s - out.lst' '
  rm -f out.lst
  "$cli" zero2m.gb out.lst & first=$!
  while [ ! -s out.lst ] && kill -0 $first 2>/dev/null; do :; done
  kill -STOP $first 2>/dev/null || { echo "the first run ended before it could be paused" >&2; exit 77; }
  "$cli" -q --write-sym out.lst demo.gb second.lst; second=$?
  kill -CONT $first; wait $first || exit 99
  exit $second'
# Every failure names the file that failed.
row "--write-sym onto the ROM by another name" 1 \
  'Cannot write the symbols "./demo.gb": it is the ROM' kept \
  '"$cli" -q --write-sym ./demo.gb demo.gb out.lst'
row "--write-sym onto a full device" 1 \
  'Cannot write the symbols "/dev/full": No space left on device; the listing "out.lst" is complete' \
  'same out.lst labels32k.lst' '"$cli" -q --write-sym /dev/full labels32k.gb out.lst'
row "--write-sym onto a disk that fills" 1 \
  "Cannot write the symbols \"$small/w.sym\": No space left on device" \
  'sym_kept "$small/w.sym" && same out.lst labels32k.lst' '
  rm -f "$small"/*; echo "old symbols" >"$small/w.sym"
  "$cli" -q --write-sym "$small/w.sym" labels32k.gb out.lst' tmpfs
row "a .sym larger than --sym reads is not written" 1 \
  'a .sym file may hold; the listing "out.lst" is complete' \
  'absent big.sym && ends_in_line_end out.lst && [ "$(instruction_lines out.lst)" -eq 4194304 ]' \
  '"$cli" -q --write-sym big.sym labels8m.gb out.lst'
# A ROM that opens but cannot be read fails before anything is emptied.
for output in "" --trace "--syntax gas" "--write-sym w.sym"; do
  row "a ROM that opens but cannot be read${output:+, $output}" 1 \
    'Cannot read the ROM "/dev/fd/3": Bad file descriptor' 'kept && sym_kept' \
    "echo 'old symbols' >w.sym; \"\$cli\" -q $output /dev/fd/3 out.lst 3>>demo.gb"
done
# Names from standard input, and a stop while names are read.
row "--sym /dev/stdin with the ROM -" 2 "the ROM and the symbols cannot both come from standard input" \
  kept '"$cli" --sym /dev/stdin - out.lst <demo.gb'
row "--sym /dev/fd/0 with the ROM /dev/stdin" 2 \
  "the ROM and the symbols cannot both come from standard input" kept \
  '"$cli" --sym /dev/fd/0 /dev/stdin out.lst <demo.gb'
row "--sym that is the ROM by another name" 1 \
  'Cannot read the symbol file "/proc/self/fd/0": it is the ROM' kept \
  '"$cli" --sym /proc/self/fd/0 - out.lst <demo.gb'
row "SIGINT while a large --sym is read" 130 "Stopped" kept '
  set -m
  "$cli" -q --sym names.sym demo.gb out.lst & run=$!
  until ls -l /proc/$run/fd/ 2>/dev/null | grep -q demo.gb; do :; done
  kill -INT $run; wait $run'
row "SIGINT while --sym waits on a pipe" 130 \
  'Stopped while reading the symbol file "standard input"' kept '
  set -m
  rm -f pipe; mkfifo pipe
  "$cli" -q --sym - demo.gb out.lst <pipe & run=$!
  exec 3>pipe
  until ls -l /proc/$run/fd/ 2>/dev/null | grep -q demo.gb; do :; done
  kill -INT $run
  for _ in $(seq 50); do kill -0 $run 2>/dev/null || break; sleep 0.1; done
  kill -KILL $run 2>/dev/null; wait $run'
row "a stopped source calls itself a source" 130 \
  'The source "standard output" is incomplete: stopped at ROM offset' \
  '[ "$(tail -c 1 out.lst | od -An -tx1 | tr -d " ")" = 0a ]' '
  set -m
  rm -f pipe; mkfifo pipe
  "$cli" --syntax gas zero.gb - >pipe & run=$!
  { dd bs=4096 count=50 iflag=fullblock status=none >out.lst; kill -INT $run; cat >>out.lst; } <pipe
  wait $run'
# Words.
row "--output-dir with an empty name" 2 "--output-dir: the folder name is empty" kept \
  '"$cli" --output-dir "" demo.gb'
row "--sym with an empty name" 2 "--sym: the FILE name is empty" kept '"$cli" --sym "" demo.gb out.lst'
row "--write-sym with an empty name" 2 "--write-sym: the FILE name is empty" kept \
  '"$cli" --write-sym "" demo.gb out.lst'
row "-j with a word" 2 "--jobs: abc is not a number from 1 to 1024" kept \
  '"$cli" -j abc --output-dir sub demo.gb'
row "--header of a file of 2 GiB" 1 \
  'Cannot read the cartridge header of "huge.gb": the file is 2 GiB or larger' kept \
  'truncate -s 2G huge.gb; "$cli" --header huge.gb; status=$?; rm huge.gb; exit $status'
# Many ROMs: files, not standard output.
row "a batch whose standard output goes away" 1 \
  "cannot write the list of ROMs to standard output: Broken pipe" \
  'same po/demo.txt demo.lst && zero_listing zero2m.gb 2097152 | cmp -s - po/zero2m.txt &&
   zero_listing zero.gb 8388608 | cmp -s - po/zero.txt' '
  mkdir po
  "$cli" --output-dir po -j 2 demo.gb zero2m.gb zero.gb | head -n 1 >/dev/null
  exit ${PIPESTATUS[0]}'
row "a batch listing into a FIFO whose reader goes away" 1 '"fo/zero.txt"' \
  'same fo/demo.txt demo.lst' '
  mkdir fo; mkfifo fo/zero.txt
  head -c 100 fo/zero.txt >/dev/null & reader=$!
  "$cli" --output-dir fo demo.gb zero.gb; status=$?
  kill $reader 2>/dev/null; exec 3<>fo/zero.txt; wait $reader; exit $status'
for existing in 0 1; do
  row "a ROM that is another ROM's listing$([ $existing = 1 ] && echo ", made before")" 1 \
    'Not listing the ROM "link.gb": it is the listing of "demo.gb"' 'same ld/demo.txt demo.lst' "
    rm -rf ld link.gb; mkdir ld; [ $existing = 0 ] || echo old >ld/demo.txt; ln -s ld/demo.txt link.gb
    \"\$cli\" --output-dir ld demo.gb link.gb; status=\$?; rm link.gb; exit \$status"
done

# Boundaries: a ROM exactly as long as its header (0150h zero bytes) in
# every output of the listing, and jumps to 0000.
truncate -s 336 header0.gb
# traced_header_listing [bank]: what a trace of header0.gb gives: the
# vectors no rst reaches as data, from 0100 nop after nop up to the header at
# 0104, the rest as data lines of up to 8 bytes ending at offsets divisible by 8.
traced_header_listing() {
  awk -v bank="${1:-}" 'BEGIN {
    printf "ROM Deassembled: header0.gb\r\n\r\n%s DEC     Opcode     Instruction\r\n\r\n",
      bank ? "ADDRESS" : "HEX  "
    for (i = 0; i < 336; i += n) {
      n = i == 260 ? 4 : 8; bytes = "00"; values = "00"
      if (i >= 256 && i < 260) {
        printf "%s %06d  00         nop\r\n", sprintf(bank ? "00:%04X" : "%05X", i), i
        n = 1; continue
      }
      for (j = 1; j < n; j++) { bytes = bytes " 00"; values = values ",00" }
      printf "%s %06d  %s   db   %s\r\n", sprintf(bank ? "00:%04X" : "%05X", i), i, bytes, values
    }
  }'
}
export -f traced_header_listing
row "a ROM as long as its header" 0 "" 'zero_listing header0.gb 336 | cmp -s - out.lst' \
  '"$cli" -q header0.gb out.lst'
row "a ROM as long as its header, with bank addresses" 0 "" '
  awk "BEGIN { printf \"ROM Deassembled: header0.gb\r\n\r\nADDRESS DEC     Opcode     Instruction\r\n\r\n\"
    for (i = 0; i < 336; i++) printf \"00:%04X %06d  00         nop\r\n\", i, i }" | cmp -s - out.lst' \
  '"$cli" -q --bank-address header0.gb out.lst'
row "a ROM as long as its header, with names and a written .sym" 0 "" \
  'zero_listing header0.gb 336 | cmp -s - out.lst && [ -e w.sym ] && [ ! -s w.sym ]' \
  'rm -f w.sym; "$cli" -q --hw-names --write-sym w.sym header0.gb out.lst'
row "a ROM as long as its header, traced" 0 "" 'traced_header_listing | cmp -s - out.lst' \
  '"$cli" -q --trace header0.gb out.lst'
row "a ROM as long as its header, traced with bank addresses" 0 "" \
  'traced_header_listing bank | cmp -s - out.lst' '"$cli" -q --trace --bank-address header0.gb out.lst'
row "a ROM as long as its header, traced with names and a written .sym" 0 "" \
  'traced_header_listing | cmp -s - out.lst && [ -e w.sym ] && [ ! -s w.sym ]' \
  'rm -f w.sym; "$cli" -q --trace --hw-names --write-sym w.sym header0.gb out.lst'
row "a ROM as long as its header, the trace's summary" 0 \
  "trace: 4 bytes of code, 332 bytes of data, 0 paths left unresolved, 0 undefined opcodes reached" \
  true '"$cli" --trace header0.gb out.lst'
# A one-byte rst traced with names (its name the trace's entry): the name's
# lookup reads no byte past the file.
printf '\xC7' >rst.gb
printf '00:0000 Start\n' >rst.sym
row "one rst, traced with names" 0 "" \
  '[ "$(tail -n 1 out.lst)" = "$(printf "00000 000000  C7         rst  Start\r")" ]' \
  '"$cli" -q --trace --hw-names --sym rst.sym rst.gb out.lst'
# jr from 0002 and call and jp from bank 01 to 0000 name bank 00's 0000;
# 0100 jumps to 4000, bank 01 of a ROM of two banks, so a trace reaches it.
truncate -s 32K jump0.gb
printf '\x18\xFC' | dd of=jump0.gb bs=1 seek=2 conv=notrunc status=none
printf '\xC3\x00\x40' | dd of=jump0.gb bs=1 seek=256 conv=notrunc status=none
printf '\xCD\x00\x00\xC3\x00\x00' | dd of=jump0.gb bs=1 seek=16384 conv=notrunc status=none
for output in "" --trace --hw-names "--trace --write-sym w.sym"; do
  row "jumps to 0000 with --bank-address${output:+ $output}" 0 "" '
    grep -qxF "$(printf "00:0002 000002  18 FC      jr   00:0000\r")" out.lst &&
    grep -qxF "$(printf "01:4000 016384  CD 00 00   call 00:0000\r")" out.lst &&
    grep -qxF "$(printf "01:4003 016387  C3 00 00   jp   00:0000\r")" out.lst' \
    "\"\$cli\" -q --bank-address $output jump0.gb out.lst"
done

# Memory that runs out (ulimit -v from 10 to 34 MB): a run either gives
# what it gives without a limit, or fails with the listing and the written
# .sym as they were; or, when only the .sym could not be made, with the
# whole listing, a message naming the .sym, and the .sym as it was.
memory_sweep() {  # memory_sweep OPTIONS...
  local name="memory sweep: $*" limit got failed=0 listed=0
  wanted "$name" plain || return 0
  rm -f w.sym
  { "$cli" -q "$@" mixed.gb out.lst && mv out.lst ref.lst; } || problem "no output without a limit"
  rm -f ref.sym
  [ ! -e w.sym ] || mv w.sym ref.sym
  for limit in $(seq 10000 1000 34000); do
    printf 'previous listing\r\n' >out.lst
    echo "old symbols" >w.sym
    (ulimit -v "$limit"; exec "$cli" -q "$@" mixed.gb out.lst) 2>case.err
    got=$?
    if [ "$got" -eq 0 ]; then
      listed=$((listed + 1))
      { same out.lst ref.lst && { [ ! -e ref.sym ] || same w.sym ref.sym; }; } ||
        problem "$limit: exit 0, not the whole output"
    elif [ "$got" -eq 1 ] && sym_kept w.sym; then
      failed=$((failed + 1))
      kept out.lst || { same out.lst ref.lst && grep -qF 'Cannot write the symbols "w.sym"' case.err; } ||
        problem "$limit: $(wc -c <out.lst) bytes in the listing after: $(head -c 120 case.err)"
    else
      problem "$limit: exit $got, $(head -c 120 case.err)"
    fi
  done
  ((failed > 0 && listed > 0)) || problem "$failed limits failed, $listed listed"
  end_case "$name"
}
memory_sweep --trace
memory_sweep --syntax gas
memory_sweep --trace --syntax sdas --write-sym w.sym
memory_sweep --write-sym w.sym
memory_sweep --bank-address --write-sym w.sym
memory_sweep --trace --hw-names --write-sym w.sym

# A batch under a memory limit lists every ROM that one job at a time lists.
batch_sweep() {
  local name="batch under memory limits" limit one many
  wanted "$name" plain || return 0
  for limit in $(seq 8000 1000 24000); do
    rm -rf sweep; mkdir sweep
    one=$( (ulimit -v "$limit"; exec "$cli" -j 1 --output-dir sweep many/rom1??.gb) 2>/dev/null | wc -l)
    rm -rf sweep; mkdir sweep
    many=$( (ulimit -v "$limit"; exec "$cli" -j 16 --output-dir sweep many/rom1??.gb) 2>/dev/null | wc -l)
    [ "$many" -ge "$one" ] || problem "$limit: -j 1 listed $one, -j 16 $many"
  done
  [ "$one" -eq 100 ] || problem "-j 1 listed only $one at $limit"
  end_case "$name"
}
batch_sweep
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

# bar_bytes WIDTH VALUE...: the bytes a bar WIDTH wide between its brackets
# puts on the terminal drawn at each VALUE in turn, with its last line feed.
bar_bytes() {
  local width=$1 value filled
  shift
  for value; do
    filled=$((value * width / 100))
    printf '\r[%s%s] %3d%%' "$(printf "%${filled}s" "" | tr ' ' '#')" \
      "$(printf "%$((width - filled))s" "" | tr ' ' '.')" "$value"
  done
  printf '\n'
}

# bar_narrowed SCREEN COLUMNS: the pieces drawn after the terminal was made
# COLUMNS wide (all but one that may have been on its way) fit it.
bar_narrowed() {
  local pieces
  pieces=$(tail -c +$(($(cat "$1.narrowed") + 1)) "$1" | tr '\r' '\n' | sed '1,2d;/^$/d')
  [ "$(wc -l <<<"$pieces")" -ge 10 ] &&
    [ "$(awk '{ if (length($0) > max) max = length($0) } END { print max + 0 }' <<<"$pieces")" \
      -le $(($2 - 1)) ]
}

# bar NAME COLUMNS[:NARROWER] STREAMS CHECK ARGS...: runs gbtrox-cli on a
# terminal, the controlling terminal of its session.
bar() {
  local name=$1 columns=$2 streams=$3 check=$4
  shift 4
  [ -z "$only" ] || return 0
  wanted "bar: $name" pty || return 0
  python3 "$pty_run" "$columns" "$streams" screen -- "$cli" "$@"
  local got=$?
  [ "$got" -eq 0 ] || problem "exit $got"
  eval "$check" || problem "$check"
  end_case "bar: $name" || od -c screen | head -4 >&2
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
bar "listing to /dev/tty, the same terminal: no bar" 80 stderr \
  'zero_listing step328.gb 32768 | cmp -s - screen' step328.gb /dev/tty
bar "the bytes of a bar, to its last line feed" 80 stderr 'bar_bytes 50 $(seq 0 100) | cmp -s - screen' \
  tiny.gb out.lst
bar "the bytes of an empty ROM's bar" 80 stderr 'bar_bytes 50 0 100 | cmp -s - screen' empty.gb out.lst
bar "the bytes of a bar on 12 columns" 12 stderr 'bar_bytes 3 $(seq 0 100) | cmp -s - screen' \
  step328.gb out.lst
bar "a terminal made narrower while the bar runs" 80:30 stderr 'bar_narrowed screen 30' \
  zero.gb out.lst

summary cli
