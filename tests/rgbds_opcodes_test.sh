#!/usr/bin/env bash
# Every row of the RGBDS spelling tables, with the operand values that
# matter, assembled by rgbasm and linked by rgblink in two banks: the ROM
# must be the very bytes the lines were spelled from, with no warning on the
# way. A wrong row is named by its line.
# Usage: rgbds_opcodes_test.sh MAKE_RGBDS_OPCODES
set -u
make_opcodes=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tests/rgbds_tools.sh
source "$here/rgbds_tools.sh"
rgbds_tools || exit $?
# shellcheck source=tests/check.sh
source "$here/check.sh"
work_folder rgbds-opcodes
cd "$work" || exit 1

# The line of lines.txt that holds the byte at a 0-based file offset.
line_at() {  # line_at OFFSET
  awk -F'\t' -v at="$1" '$1 <= at { line = $0 } END { print line }' lines.txt
}

bytes_at() {  # bytes_at FILE OFFSET
  od -An -tx1 -j "$2" -N4 "$1" | tr -d '\n'
}

silent() {  # silent FILE: the program wrote nothing to it
  [ ! -s "$1" ] || { head -5 "$1" >&2; false; }
}

"$make_opcodes" . || { echo "FAIL: make_rgbds_opcodes"; exit 1; }
if "$rgbasm" -o opcodes.o opcodes.asm 2>asm.err; then
  check "rgbasm assembles every row without a warning" silent asm.err
  # A name rgbasm does not know (sp$05 is one) is rgblink's error.
  "$rgblink" -p 0xFF -o rebuilt.gb opcodes.o 2>link.err
  check "rgblink links them (status $?)" test -e rebuilt.gb
  check "rgblink links them without a warning" silent link.err
  if difference=$(cmp rebuilt.gb expected.gb 2>&1); then
    check "the ROM is the bytes the lines stand for" true
  else
    # cmp counts bytes from 1: "rebuilt.gb expected.gb differ: byte N, line M"
    at=$(sed -n 's/.*byte \([0-9]*\).*/\1/p' <<<"$difference")
    if [ -n "$at" ]; then
      at=$((at - 1))
      line=$(line_at "$at")
      start=${line%%$'\t'*}
      echo "first difference at file offset $at, in the line '${line#*$'\t'}':" \
        "rgbasm wrote$(bytes_at rebuilt.gb "$start"), expected$(bytes_at expected.gb "$start")" >&2
    fi
    check "the ROM is the bytes the lines stand for ($difference)" false
  fi
else
  # rgbasm names the line: show the rows it refused.
  grep -o 'opcodes.asm([0-9]*)' asm.err | grep -o '[0-9]*' | head -10 | while read -r number; do
    echo "rgbasm refuses line $number: $(sed -n "${number}p" opcodes.asm)" >&2
  done
  head -10 asm.err >&2
  check "rgbasm assembles every row" false
fi

summary "rgbds opcodes"
