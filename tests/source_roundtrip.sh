#!/usr/bin/env bash
# Assembles the sources gbtrox-cli writes with the real assemblers and checks
# that every rebuilt ROM equals the ROM it came from, byte for byte.
# Usage: source_roundtrip.sh GBTROX_CLI MAKE_SOURCE_ROMS [sdas-4m]
# With sdas-4m it rebuilds only a 4 MiB ROM through sdasgb (bank FF, the
# last its linker can number), which takes sdasgb a few seconds; ctest runs
# it beside the rest.
set -u
cli=$1
make_roms=$2
only=${3:-}
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
need_programs "scripts/install-deps.sh installs binutils-z80 and sdcc" \
  z80-unknown-coff-as z80-unknown-coff-objcopy sdasgb sdldgb sdcc makebin
work_folder source

# rebuild_gas ROM [FLAG]: writes ROM.s (ROM-FLAG.s with the flag), assembles
# it with GNU as, compares.
rebuild_gas() {
  local rom=$1 name
  name=$(basename "$rom" .gb)${2:+-${2#--}}
  if ! "$cli" --quiet ${2:+"$2"} --syntax gas "$rom" "$work/$name.s" 2>"$work/err"; then
    fail "gas source of $name: $(cat "$work/err")"
    return
  fi
  if ! z80-unknown-coff-as -march=gbz80 -o "$work/$name.o" "$work/$name.s" 2>"$work/err" ||
    ! z80-unknown-coff-objcopy -O binary "$work/$name.o" "$work/$name.rebuilt"; then
    fail "GNU as rejects the source of $name: $(head -5 "$work/err")"
    return
  fi
  if [ -s "$work/err" ]; then
    fail "GNU as warns on the source of $name: $(head -5 "$work/err")"
  fi
  cmp -s "$rom" "$work/$name.rebuilt" || { fail "gas rebuild of $name differs: $(cmp "$rom" "$work/$name.rebuilt" 2>&1)"; return; }
  rm -f "$work/$name.o" "$work/$name.rebuilt"
  pass
}

# rebuild_sdas ROM [FLAG]: the same with sdasgb and sdldgb.
rebuild_sdas() {
  local rom=$1 name
  name=$(basename "$rom" .gb)-sdas${2:+-${2#--}}
  if ! "$cli" --quiet ${2:+"$2"} --syntax sdas "$rom" "$work/$name.s" 2>"$work/err"; then
    fail "sdas source of $name: $(cat "$work/err")"
    return
  fi
  if ! sdasgb -o "$work/$name.rel" "$work/$name.s" >"$work/err" 2>&1 ||
    ! sdldgb -n -i "$work/$name.ihx" "$work/$name.rel" >>"$work/err" 2>&1 ||
    ! z80-unknown-coff-objcopy -I ihex -O binary "$work/$name.ihx" "$work/$name.rebuilt"; then
    fail "sdasgb/sdldgb reject the source of $name: $(head -5 "$work/err")"
    return
  fi
  cmp -s "$rom" "$work/$name.rebuilt" || { fail "sdas rebuild of $name differs: $(cmp "$rom" "$work/$name.rebuilt" 2>&1)"; return; }
  rm -f "$work/$name.rel" "$work/$name.ihx" "$work/$name.rebuilt"
  pass
}

mkdir "$work/roms"
"$make_roms" "$work/roms" || { echo "FAIL: make_source_roms"; exit 1; }
roms=$work/roms

if [ "$only" = sdas-4m ]; then
  rebuild_sdas "$roms/wide-4m.gb"
  summary "source round trip"
  exit
fi

# Random ROMs of every size for GNU as; for sdasgb up to 1 MiB here, a
# layout of more than two banks putting each bank in an area of its own.
for size in 1 32k 128k 1m 8m; do rebuild_gas "$roms/random-$size.gb"; done
for size in 1 32k 128k 1m; do rebuild_sdas "$roms/random-$size.gb"; done

# A bank that an edit makes longer than 16 KiB stops the assembler (sdasgb
# moves .org back over what it placed without a word), and the opening
# comment says so: one byte added before the next bank's comment.
grown_bank_refused() {  # grown_bank_refused SYNTAX ROM NEXT_BANK
  local syntax=$1 rom=$2 next=$3 name
  name=grown-$syntax-$(basename "$rom" .gb)
  "$cli" --quiet --syntax "$syntax" "$rom" "$work/$name.s" || { fail "$name: no source"; return; }
  grep -q '^; .*16 KiB stops the assembler' "$work/$name.s" ||
    fail "$name: the opening comment does not say what a grown bank does"
  sed -i "0,/^; Bank $next:/s//\t.db\t0x55\n&/" "$work/$name.s"
  if [ "$syntax" = gas ]; then
    z80-unknown-coff-as -march=gbz80 -o "$work/$name.o" "$work/$name.s" 2>/dev/null
  else
    sdasgb -o "$work/$name.rel" "$work/$name.s" >/dev/null 2>&1 &&
      sdldgb -n -i "$work/$name.ihx" "$work/$name.rel" >/dev/null 2>&1
  fi && fail "$name: a bank 16 KiB and one byte long assembles"
}
grown_bank_refused gas "$roms/random-32k.gb" 01
grown_bank_refused sdas "$roms/random-32k.gb" 01
grown_bank_refused gas "$roms/random-128k.gb" 03
grown_bank_refused sdas "$roms/random-128k.gb" 03

# Past 4 MiB sdasgb's linker has no bank numbers left: refused before the
# source is even created.
"$cli" --quiet --syntax sdas "$roms/random-8m.gb" "$work/refused.s" 2>"$work/err"
[ $? -eq 1 ] || fail "an sdas source of 8 MiB is not refused"
grep -q 'use --syntax gas' "$work/err" || fail "the sdas refusal says: $(cat "$work/err")"
[ ! -e "$work/refused.s" ] || fail "the refused sdas source was created"
rm -f "$roms"/random-*.gb "$roms/wide-4m.gb"

# Every ending, every opcode with the operand values that matter, and
# instructions across bank ends, with both assemblers.
for rom in "$roms"/end-*.gb "$roms/every-opcode.gb" "$roms/crossing.gb"; do
  rebuild_gas "$rom"
  rebuild_sdas "$rom"
done

# The run's checks hold for sources too: never onto the ROM, a full disk
# reported; and the commands in the opening comment rebuild the ROM.
cp "$roms/end-cb.gb" "$work/self.gb"
cp "$work/self.gb" "$work/self.orig"
"$cli" --quiet --syntax gas "$work/self.gb" "$work/self.gb" 2>"$work/err"
{ [ $? -eq 1 ] && grep -q 'cannot be the same' "$work/err" && cmp -s "$work/self.gb" "$work/self.orig"; } ||
  fail "a source onto its own ROM: $(cat "$work/err")"
"$cli" --quiet --syntax sdas "$roms/every-opcode.gb" /dev/full 2>"$work/err"
{ [ $? -eq 1 ] && grep -q 'Disk Full' "$work/err"; } || fail "a source onto /dev/full: $(cat "$work/err")"
mkdir "$work/my dir"
cp "$roms/end-stop-22.gb" "$work/my dir/it's.gb"
(cd "$work/my dir" && "$cli" --quiet --syntax gas "it's.gb" "it's.s" &&
  sed -n 's/^;   //p' "it's.s" | sed -n '1,3p' >commands.sh && bash commands.sh) ||
  fail "the rebuild commands of the opening comment: $(cat "$work/my dir/commands.sh")"

# With --bank-address every line ends in its address as a comment.
rebuild_gas "$roms/every-opcode.gb" --bank-address
grep -qP '^\tjr\tB00_3F82-BANK00\+BANK02\t; 02:4000$' "$work/every-opcode-bank-address.s" ||
  fail "every-opcode-bank-address.s has no address comment on the jr at 02:4000"

# The labels are used: jumps name them in the bank they reach.
source=$work/every-opcode.s
for expected in $'^\tjr\tB00_3F82-BANK00\\+BANK02$' $'^\tjp\tB02_4000-BANK02$' \
  $'^\tcall\tB00_3F80-BANK00$' $'^B01_4000:$' $'^\tjp\tnz,B01_4001-BANK01$' $'^\tjp\t0x4000$' \
  $'^\tjr\t\\.\\+0x81$' $'^\tjr\tnz,B02_4002$'; do
  grep -qE "$expected" "$source" || fail "every-opcode.s has no line matching $expected"
done

# A small program compiled by sdcc for the Game Boy CPU, made a ROM by makebin.
cat >"$work/program.c" <<'C'
unsigned char counter;
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
void main(void) {
  counter = (unsigned char)fib(10);
  for (;;) counter++;
}
C
if (cd "$work" && sdcc -msm83 program.c -o program.ihx >sdcc.log 2>&1 &&
  makebin -Z -yn TROXTEST program.ihx program.gb); then
  rebuild_gas "$work/program.gb"
  rebuild_sdas "$work/program.gb"
  # The entry is code (makebin's jp and the byte after it), its jp naming
  # its target; the header from 0104 is data with a comment per field.
  grep -qPzo "\n\tjp\tB00_[0-9A-F]{4}-BANK00\n(\t[a-z][^\n]*\n)?\t.db\t0xCE,0xED" \
    "$work/program.s" || fail "program.s does not begin its header with the entry's jp to a label"
  sum=$(byte_at "$work/program.gb" 0x14D)
  for comment in "; cartridge header, Title: TROXTEST" \
    "; cartridge header, Boot logo: the expected bytes" \
    "; cartridge header, Header checksum: $sum ok" "; cartridge header, Global checksum: "; do
    grep -qF -- "$comment" "$work/program.s" || fail "program.s has no comment '$comment'"
  done
  # A ROM as long as its header, through both assemblers, traced or not.
  head -c 336 "$work/program.gb" >"$work/header-only.gb"
  for flag in "" --trace --bank-address; do
    rebuild_gas "$work/header-only.gb" $flag
    rebuild_sdas "$work/header-only.gb" $flag
  done
  # Traced, main is found as code: its label stands before an instruction.
  rebuild_gas "$work/program.gb" --trace
  rebuild_sdas "$work/program.gb" --trace
  main=$(sed -n 's/^ *0000\([0-9A-F]\{4\}\) *_main .*/\1/p' "$work/program.map")
  grep -qPzo "\nB00_$main:\n\t[a-z]" "$work/program-trace.s" ||
    fail "the traced source has no instruction at main's label B00_$main"
else
  fail "sdcc did not build the program: $(head -5 "$work/sdcc.log")"
fi

# Data says why it is data.
grep -qxF $'\t.db\t0xC3\t; an instruction that would run over the bank\'s end' "$work/crossing.s" ||
  fail "crossing.s does not give the jp at bank 00's end as data"
grep -qxF $'\t.db\t0x01,0x34\t; an instruction cut short by the end of the file' \
  "$work/crossing.s" || fail "crossing.s does not give the cut ld bc as data"
grep -qxF $'\t.db\t0xD3\t; undefined opcode' "$work/end-undefined.s" ||
  fail "end-undefined.s does not give D3 as data"
grep -qxF $'\t.db\t0x10,0x22\t; stop, with a second byte stop alone would not keep' \
  "$work/end-stop-22-sdas.s" || fail "end-stop-22-sdas.s does not keep stop 22 as data"

summary "source round trip"
