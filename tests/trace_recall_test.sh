#!/usr/bin/env bash
# The trace against execution: builds the programs of tests/trace_programs
# (hand-written ones with GNU as, one in C with sdcc), runs each in mGBA's
# debugger, and requires trace_recall.py to find every instruction they
# execute as code and no string decoded as code; then their traced sources
# must rebuild them byte for byte.
# Usage: trace_recall_test.sh GBTROX_CLI [WORK_DIR]
set -u
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
programs=$here/trace_programs
mgba=$(command -v mgba || echo /usr/games/mgba)
have() { command -v "$1" >/dev/null; }
if [ ! -x "$mgba" ]; then
  echo "SKIP: mGBA (Debian package mgba-sdl) is not installed"
  exit 77
fi
for tool in z80-unknown-coff-as z80-unknown-coff-objcopy z80-unknown-coff-nm sdcc sdasgb sdldgb makebin python3; do
  if ! have "$tool"; then
    echo "SKIP: $tool is missing (Debian's binutils-z80, sdcc and python3)"
    exit 77
  fi
done
if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/gbtrox-recall-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work" || exit 1

# The header checksum mGBA's boot checks, over 0134-014C, into 014D; the
# ROM padded to its size in the header (32 KiB << N).
finish_rom() {  # finish_rom ROM
  python3 - "$1" <<'EOF'
import sys
path = sys.argv[1]
rom = bytearray(open(path, "rb").read())
size = 0x8000 << rom[0x148]
rom += bytes(size - len(rom))
check = 0
for byte in rom[0x134:0x14D]:
    check = (check - byte - 1) & 0xFF
rom[0x14D] = check
open(path, "wb").write(rom)
EOF
}

built=()
for source in "$programs"/*.s; do
  name=$(basename "$source" .s)
  [ "$name" = c_crt0 ] && continue
  if ! z80-unknown-coff-as -march=gbz80 -I "$programs" -o "$name.o" "$source" ||
    ! z80-unknown-coff-objcopy -O binary "$name.o" "$name.gb"; then
    echo "FAIL: $name does not assemble"
    exit 1
  fi
  finish_rom "$name.gb"
  z80-unknown-coff-nm "$name.o" | awk '$2 != "b" && $2 != "d" && $3 !~ /^\./ { print $3, $1 }' >"$name.symbols"
  built+=("$name.gb:$name.symbols")
done

sdk=$(dirname "$(command -v sdcc)")/../share/sdcc/lib/sm83
if ! sdasgb -o c_crt0.rel "$programs/c_crt0.s" ||
  ! sdcc -msm83 -c "$programs/c_program.c" -o c_program.rel ||
  ! sdldgb -n -j -i c_program.ihx -b _CODE=0x200 -b _DATA=0xC000 -k "$sdk" -l sm83 \
    c_crt0.rel c_program.rel >/dev/null ||
  ! makebin -Z c_program.ihx c_program.gb; then
  echo "FAIL: c_program does not compile"
  exit 1
fi
finish_rom c_program.gb
sed -n 's/^DEF _\{0,1\}\([A-Za-z0-9_]*\) 0x\([0-9A-Fa-f]*\)$/\1 \2/p' c_program.noi >c_program.symbols
built+=("c_program.gb:c_program.symbols")

# shellcheck source=tests/check.sh
source "$here/check.sh"
check "every executed instruction found as code, no string decoded as code" \
  python3 "$here/trace_recall.py" --check "$cli" "$mgba" "$work/measured" "${built[@]}"

# Their traced sources, with copied code, tables and inline data, rebuild
# byte for byte in every assembler.
rebuild_gas() {  # rebuild_gas SOURCE ROM
  z80-unknown-coff-as -march=gbz80 -o "$2.o" "$1" &&
    z80-unknown-coff-objcopy -O binary "$2.o" "$2"
}
rebuild_sdas() {
  sdasgb -o "$2.rel" "$1" &&
    sdldgb -i "$2.ihx" "$2.rel" >/dev/null &&
    z80-unknown-coff-objcopy -I ihex -O binary "$2.ihx" "$2"
}
rebuild_rgbds() {  # the ROM's length in $size; rgblink's .sym beside it
  "$rgbasm" -o "$2.o" "$1" &&
    "$rgblink" -n "${2%.gb}.rgblink.sym" -o "$2" "$2.o" &&
    truncate -s "$size" "$2"
}
syntaxes=(gas sdas)
# shellcheck source=tests/rgbds_tools.sh
source "$here/rgbds_tools.sh"
if rgbds_tools; then
  syntaxes+=(rgbds)
else
  echo "(the RGBDS sources are not rebuilt)"
fi
for program in "${built[@]}"; do
  name=${program%%.gb:*}
  size=$(stat -c %s "$name.gb")
  for syntax in "${syntaxes[@]}"; do
    "$cli" --quiet --trace --syntax "$syntax" --write-sym "$name-$syntax.out.sym" \
      "$name.gb" "$name-$syntax.asm" &&
      "rebuild_$syntax" "$name-$syntax.asm" "$name-$syntax.gb"
    check "the traced $syntax source of $name rebuilds it byte for byte" \
      cmp -s "$name.gb" "$name-$syntax.gb"
  done
done

# The .sym rgblink writes for a traced source names what --write-sym of
# that run names: the labels of code copied to RAM where it runs, by the
# names of the source's LOAD blocks. The listing's and the other syntaxes'
# written .sym name the same places alike: a debugger wants the label
# where the code runs, whichever output the run wrote.
if [[ " ${syntaxes[*]} " == *" rgbds "* ]]; then
  for program in "${built[@]}"; do
    name=${program%%.gb:*}
    check "$name: rgblink's .sym names what --write-sym names: $(diff <(sym_places "$name-rgbds.out.sym") <(sym_places "$name-rgbds.rgblink.sym") | head -5 | tr '\n' ' ')" \
      cmp -s <(sym_places "$name-rgbds.out.sym") <(sym_places "$name-rgbds.rgblink.sym")
    "$cli" --quiet --trace --write-sym "$name-listing.out.sym" "$name.gb" "$name.lst"
    for output in listing gas sdas; do
      check "$name: the $output's written .sym names what the RGBDS source's does: $(diff "$name-$output.out.sym" "$name-rgbds.out.sym" | head -5 | tr '\n' ' ')" \
        cmp -s "$name-$output.out.sym" "$name-rgbds.out.sym"
    done
  done
fi

# The entry's jp names its target: the label moved past the instruction
# that follows it (ld sp,nnnn, three bytes), the rebuilt entry jumps there,
# 0150 becoming 0153 and nothing else changing.
for syntax in "${syntaxes[@]}"; do
  size=$(stat -c %s copies.gb)
  sed '/^B00_0150:$/{N;s/\(.*\)\n\(.*\)/\2\n\1/;}' "copies-$syntax.asm" >"moved-$syntax.asm"
  "rebuild_$syntax" "moved-$syntax.asm" "moved-$syntax.gb"
  check "in the $syntax source, the entry's jp follows its moved target" \
    [ "$(cmp -l copies.gb "moved-$syntax.gb" 2>&1)" = "$(printf '%5d %3o %3o' 259 0x50 0x53)" ]
done

echo "trace_recall: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
