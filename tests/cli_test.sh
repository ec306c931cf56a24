#!/usr/bin/env bash
# Exercises gbtrox-cli as a user would: listings, failures, usage and exit status.
# Usage: cli_test.sh GBTROX_CLI GOLDEN_DIR
set -u
cli=$1
golden=$2
work=$(mktemp -d /tmp/gbtrox-cli-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}

run() {  # run ARGS...: sets status, out, err
  "$cli" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  out=$(cat "$work/stdout")
  err=$(cat "$work/stderr")
}

contains() { [[ $1 == *"$2"* ]]; }

# Golden listings, to a file and to standard output.
cd "$golden" || exit 1
run demo.gb "$work/demo.lst"
check "listing to a file exits 0" [ "$status" -eq 0 ]
check "listing to a file matches demo.lst" cmp -s "$work/demo.lst" demo.lst
"$cli" --no-hex --no-opcodes demo.gb - >"$work/stdout.lst" 2>/dev/null
check "listing to standard output matches demo-dec-ins.lst" cmp -s "$work/stdout.lst" demo-dec-ins.lst
cd "$work" || exit 1

printf '\x00\xC3\x50\x01\xF3' >rom.gb
cp rom.gb rom.orig

# A missing ROM: exit 1, its message, no listing created.
run absent.gb new.lst
check "missing ROM exits 1" [ "$status" -eq 1 ]
check "missing ROM names the file and the reason" \
  contains "$err" 'Cannot open the ROM "absent.gb": No such file or directory'
check "missing ROM creates no listing" [ ! -e new.lst ]

# The same file by symlink and by hard link.
ln -s rom.gb link.gb
ln rom.gb hard.gb
for other in link.gb hard.gb "$work/rom.gb" ./rom.gb; do
  run rom.gb "$other"
  check "same file as $other exits 1" [ "$status" -eq 1 ]
  check "same file as $other has its message" \
    contains "$err" "The ROM filename and the output filename cannot be the same"
  check "same file as $other leaves the ROM unchanged" cmp -s rom.gb rom.orig
done

# A full disk, and a folder that does not exist.
run rom.gb /dev/full
check "/dev/full exits 1" [ "$status" -eq 1 ]
check "/dev/full says Disk Full" contains "$err" "Disk Full"
run rom.gb missing/out.lst
check "missing folder exits 1" [ "$status" -eq 1 ]
check "missing folder names the file and the reason" \
  contains "$err" 'Cannot create the listing "missing/out.lst": No such file or directory'

# Usage, help and version.
run
check "no arguments exits 2" [ "$status" -eq 2 ]
check "no arguments prints the usage" contains "$err" "Usage:"
run --no-such-flag rom.gb out.lst
check "an unknown flag exits 2" [ "$status" -eq 2 ]
run rom.gb
check "a missing LISTING exits 2" [ "$status" -eq 2 ]
run --help
check "--help exits 0" [ "$status" -eq 0 ]
check "--help shows the flags" contains "$out" "--no-instructions"
run --version
check "--version exits 0" [ "$status" -eq 0 ]
check "--version names the version" contains "$out" "gbtrox-cli 0."

# The progress bar appears only on a terminal and not with --quiet.
head -c 65536 /dev/zero >nops.gb
run nops.gb nops.lst
check "no bar when standard error is not a terminal" [ -z "$err" ]
if command -v script >/dev/null; then
  script -qec "'$cli' nops.gb nops.lst" /dev/null >tty.out 2>&1
  check "a bar on a terminal reaches 100%" grep -q '100%' tty.out
  script -qec "'$cli' --quiet nops.gb nops.lst" /dev/null >tty.out 2>&1
  check "--quiet shows no bar" [ ! -s tty.out ]
fi

echo "cli: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
