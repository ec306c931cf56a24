#!/usr/bin/env bash
# gbtrox-cli --trace as a user runs it: the summary and warnings on standard
# error, a program compiled with sdcc whose code the linker's symbol file
# places (every byte of its code found as code, its tables and initial
# values as data), and sources that GNU as and sdasgb rebuild byte for byte.
# Usage: trace_cli_test.sh GBTROX_CLI
set -u
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
work_folder trace
cd "$work" || exit 1

run() { capture "$cli" "$@"; }  # run ARGS...: sets status, out, err

# A ROM of 0160h bytes: 00 fill (the vectors: padding no rst or interrupt
# reaches), nop and jp 0150 at 0100, and nop then the undefined D3 at 0150.
head -c 352 /dev/zero >small.gb
printf '\x00\xC3\x50\x01' | dd of=small.gb bs=1 seek=256 conv=notrunc status=none
printf '\x00\xD3' | dd of=small.gb bs=1 seek=336 conv=notrunc status=none

run --trace small.gb small.lst
check "--trace exits 0" [ "$status" -eq 0 ]
check "an undefined opcode reached is a warning with its address" \
  contains "$err" "gbtrox-cli: warning: 00151 (00:0151): undefined opcode D3 reached"
check "the summary counts code, data, unresolved paths and undefined opcodes" \
  contains "$err" "gbtrox-cli: trace: 5 bytes of code, 347 bytes of data, 0 paths left unresolved, 1 undefined opcode reached"
check "the undefined opcode is a data line" \
  grep -q $'^00151 000337  D3 00 00 00 00 00 00   db   D3,00,00,00,00,00,00\r$' small.lst
check "the header is data" grep -q $'^00104 000260  00 00 00 00   db   00,00,00,00\r$' small.lst
check "the unreached vectors are data" \
  grep -q $'^00000 000000  00 00 00 00 00 00 00 00   db   00,00,00,00,00,00,00,00\r$' small.lst
run --trace --quiet small.gb small.lst
check "--quiet leaves standard error empty" [ -z "$err" ]
run small.gb plain.lst
check "without --trace no summary" [ -z "$err" ]
check "without --trace every byte is an instruction" bash -c "! grep -q ' db ' plain.lst"
run --trace --header small.gb
check "--trace with --header is bad usage" [ "$status" -eq 2 ]

# A bank-0 call into 4000-7FFF with no bank selected, in a 64 KiB ROM.
head -c 65536 /dev/zero >banks.gb
printf '\x00\xC3\x50\x01' | dd of=banks.gb bs=1 seek=256 conv=notrunc status=none
printf '\xCD\x00\x40\xC9' | dd of=banks.gb bs=1 seek=336 conv=notrunc status=none
printf '\xC9' | dd of=banks.gb bs=1 seek=0 conv=notrunc status=none
run --trace banks.gb banks.lst
check "an unresolved call is a warning with its address" \
  contains "$err" "gbtrox-cli: warning: 00150 (00:0150): call to 4000 from bank 00 with no bank selected before it; not followed"
check "the summary counts it" contains "$err" "1 path left unresolved"

# With --output-dir each ROM's line carries its summary.
mkdir listings
run --trace --output-dir listings small.gb banks.gb
check "--trace with --output-dir exits 0" [ "$status" -eq 0 ]
check "each ROM's line carries its summary" \
  contains "$out" '"banks.gb" -> "listings/banks.txt"; trace: 8 bytes of code, 65528 bytes of data, 1 path left unresolved'

# 150 times jr nz over an undefined opcode: 150 warnings, the first 100 shown.
head -c 1024 /dev/zero >many.gb
printf '\x00\xC3\x50\x01' | dd of=many.gb bs=1 seek=256 conv=notrunc status=none
for ((i = 0; i < 150; i++)); do printf '\x20\x01\xD3'; done >chain.bin
printf '\xC9' >>chain.bin
dd if=chain.bin of=many.gb bs=1 seek=336 conv=notrunc status=none
run --trace many.gb many.lst
check "the first 100 warnings are shown" [ "$(grep -c '^gbtrox-cli: warning: ' <<<"$err")" -eq 100 ]
check "the rest are counted" contains "$err" "gbtrox-cli: 50 more warnings not shown"
check "the summary counts them all" contains "$err" "150 undefined opcodes reached"

# Names of a .sym file not marked as data are entry points: Hidden (0200)
# is reached by nothing else, Table (0300) is marked as data.
head -c 32768 /dev/zero >named.gb
for vector in 0 8 16 24 32 40 48 56 64 72 80 88 96; do
  printf '\xFF' | dd of=named.gb bs=1 seek=$vector conv=notrunc status=none
done
printf '\x00\xC3\x50\x01' | dd of=named.gb bs=1 seek=256 conv=notrunc status=none
printf '\x18\xFE' | dd of=named.gb bs=1 seek=336 conv=notrunc status=none
printf '\x3E\x05\xC9' | dd of=named.gb bs=1 seek=512 conv=notrunc status=none
printf '\x3E\x07\xC9' | dd of=named.gb bs=1 seek=768 conv=notrunc status=none
printf '00:0150 Main\n00:0200 Hidden\n00:0300 Table\n00:0300 .data:3\n' >named.sym
run --trace --sym named.sym named.gb named.lst
check "a named routine is traced" grep -qz $'Hidden:\r\n00200 000512  3E 05      ld   a,05\r\n' named.lst
check "a name marked as data is no entry" grep -qz $'Table:\r\n00300 000768  3E 07 C9   db   3E,07,C9\r\n' named.lst
check "names count in the summary" contains "$err" "trace: 9 bytes of code,"
run --trace named.gb unnamed.lst
check "without the name the routine is data" \
  grep -q $'^00200 000512  3E 05 C9 00 00 00 00 00   db   3E,05,C9,00,00,00,00,00\r$' unnamed.lst
run --trace --sym named.sym --write-sym named-out.sym named.gb named2.lst
check "--write-sym with --trace" grep -q '^00:0200 Hidden$' named-out.sym

# A .text mark stops the trace for its length: the call into it is a
# warning, its bytes are data, and the code after it that only the marked
# bytes would reach is data too.
cp named.gb marked.gb
printf '\xCD\x00\x02\x18\xFE' | dd of=marked.gb bs=1 seek=336 conv=notrunc status=none
printf '\x3E\x05\x00\xC9' | dd of=marked.gb bs=1 seek=512 conv=notrunc status=none
printf '00:0200 .text:3\n' >marked.sym
run --trace --sym marked.sym marked.gb marked.lst
check "a path into marked bytes is a warning at the call" \
  contains "$err" "gbtrox-cli: warning: 00150 (00:0150): a path runs into bytes the symbol file marks as data; it stops there"
check "the marked bytes and what only they reach are data" \
  grep -q $'^00200 000512  3E 05 00 C9 00 00 00 00   db   3E,05,00,C9,00,00,00,00\r$' marked.lst

rebuild_gas() {  # rebuild_gas SOURCE OUT
  z80-unknown-coff-as -march=gbz80 -o "$2.o" "$1" && z80-unknown-coff-objcopy -O binary "$2.o" "$2"
}
rebuild_sdas() {  # rebuild_sdas SOURCE OUT
  sdasgb -o "$2.rel" "$1" && sdldgb -i "$2.ihx" "$2.rel" >/dev/null &&
    z80-unknown-coff-objcopy -I ihex -O binary "$2.ihx" "$2"
}

if have sdcc && have sdasgb && have sdldgb && have makebin; then
  # A start-up of our own: the entry at 0100 and, in _CODE, the stack,
  # the copy of initial values and the call of main.
  cat >crt0.s <<'EOF'
	.module crt0
	.globl	_main
	.globl	l__INITIALIZER, s__INITIALIZER, s__INITIALIZED
	.area	_HEADER (ABS)
	.org	0x100
	nop
	jp	init
	.area	_CODE
init:
	ld	sp, #0xE000
	call	gsinit
	call	_main
1$:
	halt
	nop
	jr	1$
	.area	_INITIALIZER
	.area	_GSINIT
gsinit::
	ld	bc, #l__INITIALIZER
	ld	hl, #s__INITIALIZER
	ld	de, #s__INITIALIZED
	ld	a, b
	or	a, c
	jr	z, 3$
2$:
	ld	a, (hl+)
	ld	(de), a
	inc	de
	dec	bc
	ld	a, b
	or	a, c
	jr	nz, 2$
3$:
	.area	_GSFINAL
	ret
	.area	_DATA
	.area	_INITIALIZED
	.area	_BSS
	.area	_HEAP
EOF
  # squares is a table of 4 bytes in _CODE that would decode as ld a,01 and
  # a jp; seed's initial value lies in _INITIALIZER.
  cat >prog.c <<'EOF'
const unsigned char squares[4] = {0x3E, 0x01, 0xC3, 0x00};
unsigned char seed = 7;
unsigned char table[16];
unsigned char step(unsigned char x) { return (unsigned char)(x * 3 + squares[x & 3]); }
void main(void) {
  unsigned char i;
  for (i = 0; i < 16; ++i) { seed = step(seed); table[i] = seed; }
  while (1) { }
}
EOF
  sdk=$(dirname "$(command -v sdcc)")/../share/sdcc/lib/sm83
  if sdasgb -o crt0.rel crt0.s && sdcc -msm83 -c prog.c -o prog.rel &&
    sdldgb -n -j -i prog.ihx -b _CODE=0x200 -b _DATA=0xC000 -k "$sdk" -l sm83 \
      crt0.rel prog.rel >/dev/null && makebin -Z prog.ihx prog.gb; then
    symbol() { printf '%d' "$(sed -n "s/^DEF $1 \(0x[0-9A-Fa-f]*\)$/\1/p" prog.noi)"; }
    code_first=$(symbol s__CODE) code_end=$(($(symbol s__CODE) + $(symbol l__CODE)))
    table_first=$(symbol _squares) table_end=$(($(symbol _squares) + 4))
    init_first=$(symbol s__GSINIT) init_end=$(($(symbol s__GSINIT) + $(symbol l__GSINIT)))
    final_first=$(symbol s__GSFINAL) final_end=$(($(symbol s__GSFINAL) + $(symbol l__GSFINAL)))
    is_code() {  # is_code OFFSET: where the linker put instructions
      local at=$1
      ((at >= 0x100 && at < 0x104)) && return 0
      ((at >= table_first && at < table_end)) && return 1
      ((at >= code_first && at < code_end)) && return 0
      ((at >= init_first && at < init_end)) && return 0
      ((at >= final_first && at < final_end)) && return 0
      return 1
    }
    expected_code=$((4 + code_end - code_first - 4 + init_end - init_first + final_end - final_first))

    run --trace --no-dec --no-opcodes prog.gb prog.lst
    check "the compiled program traces" [ "$status" -eq 0 ]
    check "its summary counts exactly the linker's code bytes" \
      contains "$err" "trace: $expected_code bytes of code, $((32768 - expected_code)) bytes of data, 0 paths"
    wrong=0
    while IFS= read -r line; do
      line=${line%$'\r'}
      at=$((16#${line%% *}))
      text=${line#* }
      if [[ $text == "db   "* ]]; then
        values=${text#db   }
        commas=${values//[^,]/}
        for ((i = 0; i <= ${#commas}; i++)); do
          is_code $((at + i)) && { echo "code byte $((at + i)) in a data line" >&2; wrong=1; }
        done
      elif ! is_code "$at"; then
        echo "instruction at $at outside the linker's code" >&2
        wrong=1
      fi
    done < <(tail -n +5 prog.lst)
    check "every data line lies outside the code, every instruction inside it" [ "$wrong" -eq 0 ]
    check "the table is data" grep -q $'^0021F db   3E\r$' prog.lst

    # Code lines are the linear listing's lines wherever both begin an
    # instruction at the same offset.
    "$cli" --quiet prog.gb linear.lst
    "$cli" --quiet --trace prog.gb traced.lst
    declare -A linear_at
    while IFS= read -r line; do linear_at[${line%% *}]=$line; done < <(tail -n +5 linear.lst)
    same=0 differ=0
    while IFS= read -r line; do
      [[ $line == *"   db   "* ]] && continue
      other=${linear_at[${line%% *}]-}
      [ -z "$other" ] && continue
      if [ "$other" = "$line" ]; then same=$((same + 1)); else differ=$((differ + 1)); fi
    done < <(tail -n +5 traced.lst)
    check "traced code lines equal the linear listing's ($same equal, $differ differ)" \
      [ "$same" -gt 40 -a "$differ" -eq 0 ]

    if have z80-unknown-coff-as && have z80-unknown-coff-objcopy; then
      run --trace --syntax gas prog.gb prog-gas.s
      check "gas source of the traced program written" [ "$status" -eq 0 ]
      check "main has its label" grep -q "^B00_$(printf '%04X' "$(symbol _main)"):" prog-gas.s
      rebuild_gas prog-gas.s prog-gas.gb
      check "gas rebuilds the traced program byte for byte" cmp -s prog.gb prog-gas.gb
      run --trace --syntax sdas prog.gb prog-sdas.s
      rebuild_sdas prog-sdas.s prog-sdas.gb
      check "sdasgb rebuilds the traced program byte for byte" cmp -s prog.gb prog-sdas.gb

      # Six banks more of would-be code: ld a,01 ; jp 4120 ; call 2021 ;
      # an undefined opcode ; stop with a second byte ; CB page.
      cp prog.gb big.gb
      yes $'\x3E\x01\xC3\x20\x41\xCD\x21\x20\xD3\x10\x20\xCB' | tr -d '\n' |
        head -c 98304 >>big.gb
      run --trace --sym named.sym --syntax gas named.gb named-gas.s
      rebuild_gas named-gas.s named-gas.gb
      check "gas rebuilds a traced ROM with names byte for byte" cmp -s named.gb named-gas.gb
      check "the named routine is code in the source" grep -qz $'Hidden:\n\tld\ta,0x05\n' named-gas.s
      run --trace --syntax gas big.gb big-gas.s
      rebuild_gas big-gas.s big-gas.gb
      check "gas rebuilds a traced 128 KiB ROM byte for byte" cmp -s big.gb big-gas.gb
      run --trace --syntax sdas big.gb big-sdas.s
      check "sdas source of a traced 128 KiB ROM written" [ "$status" -eq 0 ]
    else
      skip "round trips need z80-unknown-coff-as and -objcopy (Debian's binutils-z80)"
    fi
  else
    check "the test program compiles with sdcc" false
  fi
else
  skip "the compiled program needs sdcc, sdasgb, sdldgb and makebin (Debian's sdcc)"
fi

summary trace_cli_test
