#!/usr/bin/env bash
# Sources written with --sym and --hw-names still rebuild the ROM byte for
# byte with the real assemblers, and use the names: labels where a name
# stands at an instruction, constants for the others, names in operands.
# Usage: symbols_roundtrip_test.sh GBTROX_CLI
set -u
cli=$1
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
need_programs "binutils-z80, sdcc" z80-unknown-coff-as z80-unknown-coff-objcopy sdasgb sdldgb
work_folder sym-rt
cd "$work" || exit 1

# Deterministic bytes: the same ROM on every machine.
random_bytes() {  # random_bytes COUNT SEED
  printf '%b' "$(awk -v n="$1" -v seed="$2" 'BEGIN {
    x = seed
    for (i = 0; i < n; i++) { x = (x * 75 + 74) % 65537; printf "\\x%02x", (x + int(i / 65536) * 37) % 256 }
  }')"
}

# Code that uses every named operand: ldh to registers and high RAM, ld to
# an absolute register, to RAM and to ROM, jp and call to a label and into an
# instruction, jr to a label and into an instruction, rst, ld (nnnn),sp;
# call and jp to routines in RAM and high RAM; jp 7000 and call 4003, which
# from bank 00 of a ROM of two banks at most reach bank 01 (7000 named,
# past the file's end in a ROM that ends inside bank 01). At 0000 a jr back
# that lands on IE (FFFF) as the program counter wraps round.
code=(E0 40 F0 44 EA FF FF FA 00 C0 C3 50 01 CD 53 01 18 EE FA 10 40 08 80 FF E0 80 DF 00 18 E3
  CD 6E C0 C3 80 FF C3 00 70 CD 03 40)
make_rom() {  # make_rom FILE SIZE
  random_bytes "$2" 7 >"$1"
  put_bytes "$1" 0 18 FD
  local bank
  for ((bank = 0; bank * 0x4000 < $2; bank++)); do
    put_bytes "$1" $((bank == 0 ? 0x150 : bank * 0x4000)) "${code[@]}"
  done
}

make_sym() {  # make_sym SIZE: names of the code, of RAM, and spread over every bank
  printf '%s\n' \
    '; names for the round trip' \
    '00:0150 Main' '00:0150 MainAlias ; a second name at an instruction' \
    '00:0151 InsideLdh ; inside an instruction' '00:0153 Second' \
    '00:0153 SecondAlias' 'C000 wVar' 'C06E RamSub' '00:FF80 hVar' '00:0104 Logo' '00:0018 Vector18' \
    '01:4000 BankOne' '01:4010 .data_ref' '0001:4002 BankOne.two' '01:7000 Beyond'
  awk -v size="$1" 'BEGIN {
    for (off = 97; off < size; off += 701) {
      bank = int(off / 16384); address = bank == 0 ? off : 16384 + off % 16384
      printf "%02X:%04X Spread%d\n", bank, address, off
    }
  }'
}

roundtrip() {  # roundtrip SYNTAX SIZE [FLAGS...]: one case
  rebuilds_with_names "$@"
  end_case "round trip: $*"
}

rebuilds_with_names() {  # rebuilds_with_names SYNTAX SIZE [FLAGS...]
  local syntax=$1 size=$2
  shift 2
  local name="rt-$syntax-$size"
  make_rom "$name.gb" "$size"
  make_sym "$size" >"$name.sym"
  if ! "$cli" --quiet --syntax "$syntax" --sym "$name.sym" --hw-names "$@" "$name.gb" "$name.s"; then
    problem "gbtrox-cli failed"
    return
  fi
  if [ "$syntax" = gas ]; then
    z80-unknown-coff-as -march=gbz80 -o "$name.o" "$name.s" 2>"$name.err" &&
      z80-unknown-coff-objcopy -O binary "$name.o" "$name.rebuilt"
  else
    sdasgb -o "$name.rel" "$name.s" 2>"$name.err" && sdldgb -i "$name.ihx" "$name.rel" >/dev/null &&
      z80-unknown-coff-objcopy -I ihex -O binary "$name.ihx" "$name.rebuilt"
  fi || { problem "the assembler refused the source: $(head -5 "$name.err")"; return; }
  [ -s "$name.err" ] && problem "the assembler warned: $(head -5 "$name.err")"
  cmp -s "$name.gb" "$name.rebuilt" || problem "the rebuilt ROM differs: $(cmp "$name.gb" "$name.rebuilt")"
  [ $# -eq 0 ] || return  # the lines below are those without address comments
  local line
  for line in $'Main:' $'MainAlias:' $'\tcall\tRamSub' $'\tjp\thVar' $'\tldh\t(LCDC-0xFF00),a' $'\tldh\ta,(LY-0xFF00)' $'\tld\t(IE),a' \
    $'\tld\ta,(wVar)' $'\tjp\tMain-BANK00' $'\tcall\tSecond' $'\tldh\t(hVar-0xFF00),a' \
    'InsideLdh = 0x0151' 'SecondAlias = 0x0153' 'wVar = 0xC000' 'LCDC = 0xFF40' 'BankOne:' \
    $'\tld\ta,(BankOne.data_ref-BANK01)' $'\tjr\t.+(InsideLdh-0x016C)' $'\tld\t(hVar),sp' \
    $'\tjr\t.+(IE-0x10000-0x0000)'; do
    grep -qxF "$line" "$name.s" || problem "the source lacks the line \"$line\""
  done
}

roundtrip gas 131072
roundtrip gas 131072 --bank-address
roundtrip sdas 32768
roundtrip sdas 65536
roundtrip gas 20000
roundtrip sdas 20000
# A jp to a named place past the file's end names it, as the listing does.
for syntax in gas sdas; do
  check "rt-$syntax-20000: jp 7000 past the file's end is jp Beyond" grep -qxF $'\tjp\tBeyond' "rt-$syntax-20000.s"
done

summary "symbols round trip"
