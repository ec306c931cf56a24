#!/usr/bin/env bash
# RGBDS sources as a ROM hacker uses them: the commands of each source's
# opening comment, run as they stand, must rebuild the very ROM (rgbasm,
# rgblink, truncate, cmp), for ROMs of every size and ending, every opcode
# in three banks, an sdcc-compiled program, traced or not; an edit that
# changes an operand or inserts an instruction gives the ROM written out
# here by hand, and one that makes a bank too long stops rgbasm or rgblink;
# the .sym rgblink writes names what --write-sym names; runs of one byte in
# traced data are fills that GNU as and sdasgb rebuild too.
# The golden RGBDS sources, written by hand, are rebuilt too.
# Usage: rgbds_roundtrip_test.sh GBTROX_CLI MAKE_SOURCE_ROMS GOLDEN_DIR
# RGBDS writes hex as $NN, so the dollars in the single-quoted texts looked
# for are meant literally.
# shellcheck disable=SC2016
set -u
cli=$(realpath "$1")
make_roms=$(realpath "$2")
golden=$(realpath "$3")
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tests/rgbds_tools.sh
source "$here/rgbds_tools.sh"
rgbds_tools || exit $?
# shellcheck source=tests/check.sh
source "$here/check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-rgbds-XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -z "${KEEP:-}" ] || trap 'echo "kept $work"' EXIT
cd "$work" || exit 1
# The commands of the opening comments name the programs plainly.
PATH=$(dirname "$rgbasm"):$PATH

have() { command -v "$1" >/dev/null; }

# rebuilds SOURCE: runs the commands of its opening comment in the current
# folder, into rebuild.out; their status. A warning of rgbasm or rgblink is
# a failure too.
rebuilds() {  # rebuilds SOURCE
  sed -n 's/^;   //p' "$1" >commands.sh
  bash -e commands.sh >rebuild.out 2>&1 && [ ! -s rebuild.out ]
}

# round_trip NAME ROM [FLAG...]: the source of ROM rebuilds it by its own commands.
round_trip() {
  local name=$1 rom=$2
  shift 2
  if ! "$cli" --quiet "$@" --syntax rgbds "$rom" "$name.asm" 2>err; then
    check "$name: a source ($(cat err))" false
    return
  fi
  check "$name rebuilds byte for byte by its commands: $(head -3 rebuild.out 2>/dev/null)" \
    rebuilds "$name.asm"
}

mkdir roms
"$make_roms" roms || { echo "FAIL: make_source_roms"; exit 1; }
: >roms/empty.gb

# Every size, from nothing to 512 banks, one of them no whole number of
# banks (so rgblink's ROM is cut back), every ending, every opcode with its
# operand patterns in three banks, instructions across bank ends.
for rom in roms/empty.gb roms/random-1.gb roms/random-20000.gb roms/random-32k.gb \
  roms/random-1m.gb roms/random-8m.gb roms/every-opcode.gb roms/crossing.gb roms/end-*.gb; do
  round_trip "$(basename "$rom" .gb)" "$rom"
done
for rom in roms/empty.gb roms/random-20000.gb roms/random-1m.gb roms/every-opcode.gb; do
  round_trip "$(basename "$rom" .gb)-trace" "$rom" --trace
done
round_trip every-opcode-bank-address roms/every-opcode.gb --bank-address

# The truncate line only where rgblink's whole banks are longer than the ROM.
check "a ROM of whole banks needs no truncate" bash -c '! grep -q "^;   truncate" random-32k.asm'
check "a ROM of 20000 bytes is cut back to them" \
  grep -qx ';   truncate -s 20000 rebuilt.gb &&' random-20000.asm
check "a ROM of 0 bytes is cut back to nothing" grep -qx ';   truncate -s 0 rebuilt.gb &&' empty.asm
check "the opening says how rgbfix mends the checksums" \
  grep -q '^; After an edit, rgbfix -f hg rebuilt.gb mends the header checksum' random-32k.asm
for expected in 'SECTION "ROM Bank $00", ROM0[$0000]' 'SECTION "ROM Bank $02", ROMX[$4000], BANK[$02]'; do
  check "sections as RGBDS projects write them: '$expected'" grep -qxF "$expected" every-opcode.asm
done
check "512 banks, the last one's section" \
  grep -qxF 'SECTION "ROM Bank $1FF", ROMX[$4000], BANK[$1FF]' random-8m.asm
# The labels are used plainly, across banks too: jr from bank 02 into bank
# 00, jp and call to the bank they reach.
for expected in $'\tjr\tB00_3F82' $'\tjp\tB02_4000' $'\tcall\tB00_3F80' $'\tjp\tnz, B01_4001' \
  $'\tjp\t$4000' $'\tjr\t@+$81' $'\tjr\tnz, B02_4002' $'\tldh\t[$FF7F], a' $'\tld\thl, sp+$7F' \
  $'\tld\thl, sp-$80' $'\tadd\tsp, +$00' $'\tstop\t$FF'; do
  check "every-opcode.asm has the line '$expected'" grep -qxF "$expected" every-opcode.asm
done

# Past 8 MiB the source is refused before its file is touched.
truncate -s $((8 * 1024 * 1024 + 1)) roms/large.gb
echo "kept" >large.asm
"$cli" --quiet --syntax rgbds roms/large.gb large.asm 2>err
check "an RGBDS source of more than 8 MiB is refused (status $?)" grep -q 'use --syntax gas' err
check "the refused source's file is as it was" grep -qx kept large.asm
rm -f roms/random-8m.gb roms/large.gb

# The ROM the edits start from, 32 KiB, traced. Bank 00: jp 0150 at 0100,
# and at 0150 ld a,05; ld (C000),a; call 4000; jr 0158 (itself). Bank 01:
# call 4010; jr nz,4010; jp 4010; 8 bytes 00 no path reaches; at 4010
# jr nz,4000; ret. Everything else 00 (vectors FF), data to the trace.
rom_with() {  # rom_with FILE OFFSET BYTES...: the bytes (\xHH) put into FILE at OFFSET
  printf '%b' "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
head -c 32768 /dev/zero >edit.gb
head -c 256 /dev/zero | tr '\0' '\377' | dd of=edit.gb conv=notrunc status=none
rom_with edit.gb $((0x100)) '\x00\xC3\x50\x01'
rom_with edit.gb $((0x150)) '\x3E\x05\xEA\x00\xC0\xCD\x00\x40\x18\xFE'
rom_with edit.gb $((0x4000)) '\xCD\x10\x40\x20\x0B\xC3\x10\x40'
rom_with edit.gb $((0x4010)) '\x20\xEE\xC9'
round_trip edit edit.gb --trace
check "the unreached zeros at the end of bank 01 are one fill" \
  grep -qx $'\tds\t$3FED, $00\t; data' edit.asm

# edit NAME SED-SCRIPT: a copy of edit.asm changed by the script, rebuilt
# by its commands (whose cmp then tells the ROM apart from edit.gb).
edit() {
  sed -e "$2" edit.asm >"$1.asm"
  sed -i "s/ edit\.asm / $1.asm /" "$1.asm"
  cp edit.gb.before rebuilt.gb  # an older rebuilt ROM, which a failing command leaves
  rebuilds "$1.asm"
}
cp edit.gb edit.gb.before

# A changed operand: ld a,05 becomes ld a,42, one byte of the ROM.
cp edit.gb changed.gb
rom_with changed.gb $((0x151)) '\x42'
edit changed-operand 's/^\tld\ta, \$05$/\tld\ta, $42/'
check "a changed operand rebuilds with that one byte changed: $(head -3 rebuild.out)" \
  bash -c 'grep -q "differ: byte 338" rebuild.out && cmp -s rebuilt.gb changed.gb'

# An inserted instruction: a nop after bank 01's call, and one byte less of
# the fill at the bank's end. The jumps still reach the labels, a byte on.
head -c 32768 /dev/zero >inserted.gb
dd if=edit.gb of=inserted.gb bs=16384 count=1 conv=notrunc status=none
rom_with inserted.gb $((0x4000)) '\xCD\x11\x40\x00\x20\x0B\xC3\x11\x40'
rom_with inserted.gb $((0x4011)) '\x20\xED\xC9'
edit inserted-nop '/^\tcall\tB01_4010$/a\
\tnop
s/^\tds\t\$3FED, \$00\t; data$/\tds\t$3FEC, $00/'
check "an inserted nop moves the labels and the jumps that name them: $(head -3 rebuild.out)" \
  cmp -s rebuilt.gb inserted.gb

# A bank made too long: rgbasm refuses a switched bank, rgblink bank 00,
# and the ASSERT a last bank that the ROM's end cuts short; never a shifted
# or cut ROM (the commands stop at the first that fails).
edit longer-romx '/^\tcall\tB01_4010$/a\
\tnop'
check "a switched bank one byte too long stops rgbasm: $(head -3 rebuild.out)" \
  grep -q 'grew too big' rebuild.out
check "and nothing after it runs" bash -c '! grep -q differ rebuild.out && cmp -s rebuilt.gb edit.gb.before'
edit longer-rom0 '/^B00_0158:$/i\
\tnop'
check "bank 00 one byte too long stops rgblink: $(head -3 rebuild.out)" \
  grep -q 'is bigger than the max size' rebuild.out
awk '/^SECTION "ROM Bank \$01"/ { bank1 = 1 } bank1 && /^\t/ { print "\tnop"; bank1 = 0 } { print }' \
  random-20000.asm >longer-last.asm
sed -i 's/ random-20000\.asm / longer-last.asm /' longer-last.asm
rebuilds longer-last.asm
check "the ASSERT stops rgbasm when the last, cut bank grows" [ $? -ne 0 ]
check "with its message: $(head -3 rebuild.out)" \
  grep -q "bank 01 outgrew the ROM's end at 4E20: raise this and truncate -s" rebuild.out

# Fills in the other syntaxes, rebuilt by their assemblers.
if have z80-unknown-coff-as && have z80-unknown-coff-objcopy; then
  "$cli" --quiet --trace --syntax gas edit.gb edit.s
  check "GNU as: the fill is one line" grep -qx $'\t.ds\t0x3FED,0x00\t; data' edit.s
  check "GNU as rebuilds the traced source with fills" \
    bash -c 'z80-unknown-coff-as -march=gbz80 -o gas.o edit.s && z80-unknown-coff-objcopy -O binary gas.o gas.gb && cmp edit.gb gas.gb'
fi
if have sdasgb && have sdldgb && have z80-unknown-coff-objcopy; then
  "$cli" --quiet --trace --syntax sdas edit.gb edit-sdas.s
  check "sdasgb: the fill is a repeated line" \
    bash -c "grep -A2 -x $'\t.rept\t0x3FED\t; data' edit-sdas.s | tail -n 2 | cmp -s - <(printf '\t.db\t0x00\n\t.endm\n')"
  check "sdasgb rebuilds the traced source with fills" \
    bash -c 'sdasgb -o sdas.rel edit-sdas.s && sdldgb -n -i sdas.ihx sdas.rel >/dev/null && z80-unknown-coff-objcopy -I ihex -O binary sdas.ihx sdas.gb && cmp edit.gb sdas.gb'
fi

# The .sym rgblink writes for a source names the same places with the same
# names as --write-sym of that run: names at instruction starts, inside
# instructions, in the header, in three banks, in each kind of RAM, at an
# I/O register and in echo RAM, a local, names rgbasm takes as keywords,
# and the labels the source makes. Compared as sets of bank, address and
# name (a line without a bank is in bank 00, 01 at 4000-7FFF).
cat >names.sym <<'SYM'
00:0150 Main
00:0151 .next
00:0152 InsideLdBc
00:0104 Logo
01:4000 Far
01:4001 call
01:4002 ld.x
02:4000 Bank2
02:4001 InBank2
00:C000 wCounter
02:D000 wBanked
D800 wBankless
00:FF80 hTemp
00:8000 vTiles
01:8800 vBank1
03:A000 sSave
00:FE00 oSprites
FF40 rLCDC
E000 eEcho
SYM
for flag in "" --trace; do
  name=names${flag:+-trace}
  "$cli" --quiet $flag --syntax rgbds --sym names.sym --write-sym "$name.out.sym" \
    roms/every-opcode.gb "$name.asm"
  check "$name rebuilds byte for byte by its commands: $(head -3 rebuild.out)" rebuilds "$name.asm"
  cp rebuilt.sym "$name.rgblink.sym"
  check "$name: rgblink's .sym names what --write-sym names: $(diff <(sym_places "$name.out.sym") <(sym_places "$name.rgblink.sym") | head -5 | tr '\n' ' ')" \
    cmp -s <(sym_places "$name.out.sym") <(sym_places "$name.rgblink.sym")
  # Read back, rgblink's .sym gives the listing the very names.
  "$cli" --quiet $flag --sym "$name.out.sym" roms/every-opcode.gb "$name.ours.lst"
  "$cli" --quiet $flag --sym "$name.rgblink.sym" roms/every-opcode.gb "$name.rgblink.lst"
  check "$name: --sym of rgblink's .sym lists as --sym of ours" cmp -s "$name.ours.lst" "$name.rgblink.lst"
done
check "names rgbasm takes as keywords get _ behind" \
  bash -c "grep -qx $'call_:' names.asm && grep -qx 'SECTION \"Names at 01:4002\", ROMX\\[\\\$4002\\], BANK\\[\\\$01\\]' names.asm && grep -qx 'ld_.x:' names.asm"
check "the I/O register's name is an exported constant" grep -qx 'EXPORT DEF rLCDC EQU $FF40' names.asm
check "a hardware register that is a keyword gets _ behind" \
  bash -c "'$cli' --quiet --hw-names --syntax rgbds roms/end-cb.gb hw.asm && grep -qx 'DEF DIV_ EQU \\\$FF04' hw.asm && grep -qx 'DEF LCDC EQU \\\$FF40' hw.asm"

# The golden sources, written by hand from the spellings, rebuild their
# ROMs by their own commands: the expected files are RGBDS source indeed.
mkdir golden && cp "$golden"/* golden/
for source in golden/*.asm; do
  check "the golden $(basename "$source") rebuilds its ROM: $(head -3 golden/rebuild.out 2>/dev/null)" \
    bash -c "cd golden && $(declare -f rebuilds); rebuilds '$(basename "$source")'"
done

# A program compiled by sdcc for the Game Boy CPU, made a ROM by makebin,
# plain and traced.
if have sdcc && have makebin; then
  cat >program.c <<'C'
unsigned char counter;
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
void main(void) {
  counter = (unsigned char)fib(10);
  for (;;) counter++;
}
C
  if sdcc -msm83 program.c -o program.ihx >sdcc.log 2>&1 && makebin -Z -yn TROXTEST program.ihx program.gb; then
    round_trip program program.gb
    round_trip program-trace program.gb --trace
    check "the traced program's empty bank 01 is one fill" grep -qx $'\tds\t$4000, $FF\t; data' program-trace.asm
  else
    check "sdcc builds the program: $(head -3 sdcc.log)" false
  fi
else
  echo "SKIP: the sdcc program (sdcc or makebin is not installed)"
fi

echo "rgbds round trip: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
