#!/usr/bin/env bash
# --split DIR: a source as a main file that includes one file per bank, in
# every syntax rebuilt byte for byte by the commands the main file names
# (run where gbtrox-cli ran, into a folder whose name has a blank), and
# every file of the folder kept to the promises of any output: nothing a
# user had is changed before the run can start, a new file is removed when
# it cannot, refused names and failures name the file.
# Usage: split_test.sh GBTROX_CLI MAKE_SOURCE_ROMS
set -u
cli=$(realpath "$1")
make_roms=$(realpath "$2")
here=$(realpath "$(dirname "${BASH_SOURCE[0]}")")
# shellcheck source=tests/check.sh
source "$here/check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-split-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir roms
"$make_roms" roms || { echo "FAIL: make_source_roms"; exit 1; }
rm -f roms/random-8m.gb roms/wide-4m.gb

have() { command -v "$1" >/dev/null; }

# split_rebuilds SYNTAX ROM [FLAG...]: the split source of ROM, in the
# folder "split dir", rebuilt by the commands of its main file.
split_rebuilds() {
  local syntax=$1 rom=$2
  shift 2
  rm -rf "split dir" && mkdir "split dir"
  "$cli" --quiet "$@" --syntax "$syntax" --split "split dir" "$rom" || return 1
  sed -n 's/^;   //p' "split dir/main.${ext[$syntax]}" >commands.sh
  # sdldgb speaks of what it writes unless told not to.
  sed -i 's/^sdldgb -i/sdldgb -n -i/' commands.sh
  bash -e commands.sh >rebuild.out 2>&1 && [ ! -s rebuild.out ]
}

declare -A ext=([gas]=s [sdas]=s [rgbds]=asm) tools
tools[gas]="z80-unknown-coff-as z80-unknown-coff-objcopy"
tools[sdas]="sdasgb sdldgb z80-unknown-coff-objcopy"
if rgbds_dir=$(bash "$here/rgbds_tools.sh"); then
  PATH=$rgbds_dir:$PATH
fi
tools[rgbds]="rgbasm rgblink"
for syntax in gas sdas rgbds; do
  missing=""
  for tool in ${tools[$syntax]}; do have "$tool" || missing="$missing $tool"; done
  if [ -n "$missing" ]; then
    echo "SKIP: the split $syntax sources (not installed:$missing)"
    continue
  fi
  for rom in random-1 random-20000 random-128k every-opcode crossing; do
    check "split $syntax source of $rom rebuilds: $(head -3 rebuild.out 2>/dev/null)" \
      split_rebuilds "$syntax" "roms/$rom.gb"
  done
  check "split $syntax source of every-opcode, traced, rebuilds: $(head -3 rebuild.out)" \
    split_rebuilds "$syntax" roms/every-opcode.gb --trace
done

# The layout: main.EXT naming each bank's file from where gbtrox-cli ran,
# one file per bank, each beginning with its bank.
rm -rf out && mkdir out
"$cli" --quiet --syntax rgbds --split out roms/random-128k.gb
check "one file per bank beside the main file" \
  test "$(cd out && echo *)" = "bank_00.asm bank_01.asm bank_02.asm bank_03.asm bank_04.asm bank_05.asm bank_06.asm bank_07.asm main.asm"
check "the main file includes the banks in order" \
  test "$(grep '^INCLUDE' out/main.asm | tr '\n' ' ')" = "$(for b in 00 01 02 03 04 05 06 07; do printf 'INCLUDE "out/bank_%s.asm" ' $b; done)"
check "the main file's commands assemble it" grep -qx ';   rgbasm -o rom.o out/main.asm &&' out/main.asm
check "a bank's file begins with its bank" \
  bash -c "head -n 2 out/bank_03.asm | cmp -s - <(printf '; Bank 03: file offset 00C000-00FFFF, CPU address 4000-7FFF when switched in\nSECTION \"ROM Bank \$03\", ROMX[\$4000], BANK[\$03]\n')"
mkdir slash && "$cli" --quiet --syntax gas --split slash/ roms/random-1.gb
check "a folder given with its slash names the files once" grep -qx $'\t.include\t"slash/bank_00.s"' slash/main.s
rm -rf out0 && mkdir out0 && : >roms/empty.gb
"$cli" --quiet --syntax rgbds --split out0 roms/empty.gb
check "a ROM of 0 bytes has the main file alone" test "$(cd out0 && echo *)" = main.asm

# fails ARGS...: runs gbtrox-cli, which must fail (status 1), its message
# in err.
fails() {
  "$cli" --quiet "$@" 2>err
  [ $? -eq 1 ]
}

# The promises. A folder that held a split source of the same ROM: a run
# that cannot start leaves every file as it was, and removes the ones it
# had created.
keep_folder() {  # keep_folder: kept/ as a user left it, and its snapshot
  rm -rf kept kept.before && mkdir kept
  "$cli" --quiet --syntax rgbds --split kept roms/random-1m.gb
  rm kept/bank_20.asm kept/bank_3F.asm  # two banks not there before
  cp -a kept kept.before
}
# The files of a folder: each regular one's content, and the rest by kind.
state() {
  (cd "$1" && find . -type f -exec md5sum {} + | sort && find . ! -type f -printf '%p %y %l\n' | sort)
}
unchanged() { [ "$(state kept)" = "$(state kept.before)" ]; }
keep_folder
mkfifo fifo.sym
fails --syntax rgbds --split kept --write-sym fifo.sym roms/random-1m.gb
check "a run that cannot start (a FIFO as the written .sym) says why: $(cat err)" \
  grep -q '"fifo.sym": not a regular file' err
check "and leaves the folder as it was" unchanged
keep_folder
fails --syntax rgbds --split kept --write-sym kept/bank_07.asm roms/random-1m.gb
check "the written .sym may not be a bank's file: $(cat err)" \
  grep -q '"kept/bank_07.asm": it is the file of a bank of the source' err
check "and the folder is as it was" unchanged
keep_folder
ln -sf ../roms/random-1m.gb kept/bank_10.asm
cp -a kept/. kept.before/
fails --syntax rgbds --split kept roms/random-1m.gb
check "a bank's file that is the ROM is refused: $(cat err)" grep -q 'cannot be the same' err
check "and nothing is changed" unchanged
check "the ROM least of all" cmp -s roms/random-1m.gb kept/bank_10.asm
keep_folder
rm kept/bank_08.asm && mkfifo kept/bank_08.asm && cp -a kept/. kept.before/
fails --syntax rgbds --split kept roms/random-1m.gb
check "a FIFO among the banks' files is refused at once: $(cat err)" \
  grep -q '"kept/bank_08.asm": not a regular file' err
check "and the rest are as they were" unchanged
keep_folder
fails --syntax rgbds --split kept --sym missing.sym roms/random-1m.gb
check "a .sym that cannot be read: $(cat err)" grep -q 'missing.sym' err
check "leaves them too" unchanged
# A run that does start writes every file afresh.
keep_folder
"$cli" --quiet --syntax rgbds --split kept roms/random-1m.gb
check "a run that starts writes all of them" \
  bash -c '[ -s kept/bank_20.asm ] && [ -s kept/bank_3F.asm ] && [ "$(ls kept | wc -l)" -eq 65 ]'

# Names the lines that include the files cannot hold, and a folder that is
# not there, are refused before any file is made.
mkdir 'we"ird' 'cur{ly}'
for folder in 'we"ird' 'cur{ly}'; do
  fails --syntax rgbds --split "$folder" roms/random-1.gb
  check "the folder $folder is refused: $(cat err)" grep -q 'cannot name a folder whose name holds' err
  check "and nothing is made in it" test -z "$(ls -A "$folder")"
done
fails --syntax gas --split nowhere roms/random-1.gb
check "a folder that is not there: $(cat err)" \
  grep -q 'Cannot create the listing "nowhere/main.s": No such file or directory' err

# A failure while writing names the file it failed on.
rm -rf big && mkdir big
(ulimit -f 50 && "$cli" --quiet --syntax rgbds --split big roms/random-1m.gb 2>err)
check "a file-size limit names the bank's file it stopped: $(cat err)" \
  grep -q '"big/bank_0[0-9A-F].asm": File too large' err

# Usage.
usage() {  # usage TEXT ARGS...
  local text=$1
  shift
  "$cli" "$@" >/dev/null 2>err
  [ $? -eq 2 ] && grep -qF -- "$text" err
}
check "--split without --syntax" usage "--split splits the source of --syntax" --split out roms/random-1.gb
check "--split with a SOURCE" usage "--split takes one ROM and no SOURCE" \
  --syntax gas --split out roms/random-1.gb x.s
check "--split with --output-dir" usage "not an output folder" \
  --syntax gas --split out --output-dir out roms/random-1.gb
check "--split with --header" usage "--header goes without --split" --header --syntax gas --split out roms/random-1.gb
check "--split with an empty folder name" usage "the folder name is empty" --syntax gas --split "" roms/random-1.gb

echo "split: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
