#!/usr/bin/env bash
# gbtrox-cli with --sym, --hw-names and --write-sym: the golden listing stays
# as it is without names, a bad .sym fails before anything is written, and no
# output may take the place of an input.
# Usage: symbols_cli_test.sh GBTROX_CLI GOLDEN_DIR
set -u
cli=$1
golden=$2
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
work_folder sym-cli

run() { capture "$cli" "$@"; }  # run ARGS...: sets status, out, err

cd "$golden" || exit 1
run --write-sym "$work/demo.sym" demo.gb "$work/demo.lst"
check "--write-sym alone exits 0" [ "$status" -eq 0 ]
check "--write-sym alone leaves the listing as demo.lst" cmp -s "$work/demo.lst" demo.lst
run --hw-names demo.gb "$work/demo.lst"
check "--hw-names leaves a listing without registers as demo.lst" cmp -s "$work/demo.lst" demo.lst
run --write-sym - --no-hex --no-opcodes demo.gb "$work/demo.lst"
check "--write-sym - writes to standard output" [ "$status" -eq 0 ]
check "--write-sym - leaves the listing as demo-dec-ins.lst" cmp -s "$work/demo.lst" demo-dec-ins.lst
cd "$work" || exit 1

printf '\x00\xC3\x50\x01\xF3' >rom.gb
cp rom.gb rom.orig
printf '00:0001 Jump\n00:0004 Stop\n' >good.sym

run --sym good.sym rom.gb -
check "--sym exits 0" [ "$status" -eq 0 ]
check "--sym puts a label line before the instruction" contains "$out" $'\r\nJump:\r\n00001 000001  C3 50 01   jp   0150\r\n'
"$cli" --sym - rom.gb - <good.sym >"$work/stdout" 2>"$work/stderr"
check "--sym - reads standard input" grep -q '^Jump:' "$work/stdout"
run --sym - - out.lst
check "ROM and symbols both from standard input is bad usage" [ "$status" -eq 2 ]

# A bad line: exit 1, the file and the line named, an existing listing untouched.
printf '00:0001 Jump\n; fine so far\n00:0004\n' >bad.sym
echo "old listing" >kept.lst
run --sym bad.sym rom.gb kept.lst
check "a bad .sym exits 1" [ "$status" -eq 1 ]
check "a bad .sym names the file and the line" \
  [ "$err" = 'gbtrox-cli: bad.sym:3: no name after "00:0004"; a line is "BB:AAAA Name"' ]
check "a bad .sym leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
run --sym missing.sym rom.gb kept.lst
check "a missing .sym exits 1" [ "$status" -eq 1 ]
check "a missing .sym names the file and the reason" \
  contains "$err" 'Cannot read the symbol file "missing.sym": No such file or directory'
check "a missing .sym leaves the listing" [ "$(cat kept.lst)" = "old listing" ]

# No output takes the place of an input.
run --write-sym ./rom.gb rom.gb out.lst
check "--write-sym onto the ROM exits 1" [ "$status" -eq 1 ]
check "--write-sym onto the ROM is refused, naming the .sym" \
  [ "$err" = 'gbtrox-cli: Cannot write the symbols "./rom.gb": it is the ROM' ]
check "--write-sym onto the ROM leaves it" cmp -s rom.gb rom.orig
cp good.sym keep.sym
run --sym keep.sym rom.gb keep.sym
check "a listing onto the .sym read exits 1" [ "$status" -eq 1 ]
check "a listing onto the .sym read is refused" contains "$err" "it is the symbol file being read"
check "a listing onto the .sym read leaves it" cmp -s keep.sym good.sym
echo "old listing" >same.lst
run --write-sym same.lst rom.gb same.lst
check "--write-sym onto the listing exits 1" [ "$status" -eq 1 ]
check "--write-sym onto the listing is refused" contains "$err" "it is the listing"
check "--write-sym onto the listing leaves it" [ "$(cat same.lst)" = "old listing" ]
run --write-sym - rom.gb -
check "both to standard output is bad usage" [ "$status" -eq 2 ]
check "both to standard output says why" \
  contains "$err" "the listing and the written symbols cannot both go to standard output"
run --header --sym good.sym rom.gb
check "--header with --sym is bad usage" [ "$status" -eq 2 ]
mkdir -p listings
run --sym good.sym --output-dir listings rom.gb
check "--sym with --output-dir is bad usage" [ "$status" -eq 2 ]
printf '\xE0\x40' >ldh.gb
run --quiet --hw-names --output-dir listings ldh.gb
check "--hw-names with --output-dir exits 0" [ "$status" -eq 0 ]
check "--hw-names with --output-dir names the register" grep -q 'ld   (LCDC),a' listings/ldh.txt

# The .sym read is not written over (its comments would be lost), by any
# name; a folder that does not exist fails before the listing is touched.
printf '; my notes\n00:0001 Jump\n' >update.sym
ln -s update.sym update-link.sym
cp update.sym update.orig
echo "old listing" >kept.lst
run --sym update.sym --write-sym update-link.sym rom.gb kept.lst
check "--write-sym over the .sym read exits 1" [ "$status" -eq 1 ]
check "--write-sym over the .sym read is refused, naming it" \
  [ "$err" = 'gbtrox-cli: Cannot write the symbols "update-link.sym": it is the symbol file being read' ]
check "--write-sym over the .sym read keeps its comments" cmp -s update.sym update.orig
check "--write-sym over the .sym read leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
run --write-sym nowhere/out.sym rom.gb kept.lst
check "--write-sym into a missing folder exits 1" [ "$status" -eq 1 ]
check "--write-sym into a missing folder names it" \
  contains "$err" 'Cannot write the symbols "nowhere/out.sym": No such file or directory'
check "--write-sym into a missing folder leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
mkdir folder.sym
run --write-sym folder.sym rom.gb kept.lst
check "--write-sym onto a folder exits 1" [ "$status" -eq 1 ]
check "--write-sym onto a folder says so" contains "$err" 'Cannot write the symbols "folder.sym": Is a directory'
check "--write-sym onto a folder leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
run --sym /dev/fd/3 rom.gb kept.lst 3</dev/zero
check "an endless .sym exits 1" [ "$status" -eq 1 ]
check "an endless .sym is refused" contains "$err" 'Cannot read the symbol file "/dev/fd/3": it is larger than 64 MiB'
check "an endless .sym leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
run --sym /dev/zero rom.gb kept.lst
check "a device as .sym is refused as the ROM is" \
  [ "$err" = 'gbtrox-cli: Cannot read the symbol file "/dev/zero": not a regular file' ]

# A written .sym goes where the user's name leads: through a link to the file
# it names (the link stays), into a device; a FIFO is refused at once, as it
# is as the ROM, rather than waited on.
echo "old symbols" >real.sym
ln -s real.sym linked.sym
run --sym good.sym --write-sym linked.sym rom.gb kept2.lst
check "--write-sym through a link exits 0" [ "$status" -eq 0 ]
check "--write-sym through a link keeps the link" [ -L linked.sym ]
check "--write-sym through a link writes the file it names" grep -q '^00:0001 Jump' real.sym
run --sym good.sym --write-sym /dev/null rom.gb kept2.lst
check "--write-sym into /dev/null exits 0" [ "$status" -eq 0 ]
check "--write-sym into /dev/null leaves it a device" [ -c /dev/null ]
mkfifo pipe.sym
echo "old listing" >kept.lst
run --sym good.sym --write-sym pipe.sym rom.gb kept.lst
check "--write-sym into a FIFO is refused at once" \
  [ "$err" = 'gbtrox-cli: Cannot write the symbols "pipe.sym": not a regular file' ]
check "--write-sym into a FIFO leaves the listing" [ "$(cat kept.lst)" = "old listing" ]
run --sym pipe.sym rom.gb kept.lst
check "--sym of a FIFO is refused at once" \
  [ "$err" = 'gbtrox-cli: Cannot read the symbol file "pipe.sym": not a regular file' ]
check "no file is left beside a written .sym" [ -z "$(find . -maxdepth 1 -regextype posix-extended -regex '.*\.sym\.[A-Za-z0-9]{6}')" ]

# The labels of a written .sym follow one rule with a listing and with a
# source: each target of jr, jp, call and rst that begins an instruction,
# where its bank is known as for --bank-address. In a ROM of two banks a
# call from bank 00 into 4000-7FFF, and a jr over bank 00's end, reach a
# bank the code does not say (both bare with --bank-address); a jp in bank
# 01 to 4005 reaches its own bank; rst 38 reaches 0038.
head -c 32768 /dev/zero >two.gb
put_bytes two.gb 0 CD 00 40 FF      # 0000 call 4000; 0003 rst 38
put_bytes two.gb 0x3FF0 18 11       # 3FF0 jr 4003
put_bytes two.gb 0x4000 C3 05 40    # 01:4000 jp 4005
printf '00:0038 B00_0038\n01:4005 B01_4005\n' >two-labels.sym
for output in "" "--syntax gas" "--syntax sdas"; do
  # shellcheck disable=SC2086  # the output's options, one word each
  run --write-sym two.sym $output two.gb two.out
  check "the labels a ${output:-listing} writes into a .sym: $(tr '\n' ' ' <two.sym)" cmp -s two.sym two-labels.sym
done

run --help
shows_the_options_of_names() { contains "$out" "--sym" && contains "$out" "--hw-names" && contains "$out" "--write-sym"; }
check "--help shows --sym, --hw-names and --write-sym" shows_the_options_of_names

summary "symbols cli"
