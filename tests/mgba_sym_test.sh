#!/usr/bin/env bash
# A .sym file written by gbtrox-cli --write-sym for a ROM of many banks is
# loaded by a real emulator: mGBA's command-line debugger, started next to
# the ROM (it reads ROM.sym beside ROM.gb), must resolve every name of the
# file to the bank and address written.
# Usage: mgba_sym_test.sh GBTROX_CLI
set -u
cli=$1
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
mgba=$(command -v mgba || echo /usr/games/mgba)
[ -x "$mgba" ] || skip_test "mGBA (Debian package mgba-sdl) is not installed"
work_folder mgba
cd "$work" || exit 1

put() { put_bytes rom.gb "$@"; }  # put OFFSET HEX...: bytes into rom.gb at a 0-based offset

# 8 MiB, MBC5: banks 000 to 1FF, so that banks from 100 on are written with
# four digits. The boot logo and the header checksum make mGBA take it.
truncate -s 8M rom.gb
put 0x100 00 C3 50 01
put 0x104 CE ED 66 66 CC 0D 00 0B 03 73 00 83 00 0C 00 0D 00 08 11 1F 88 89 00 0E \
  DC CC 6E E6 DD DD D9 99 BB BB 67 63 6E 0E EC CC DD DC 99 9F BB B9 33 3E
put 0x147 19 08
checksum=$(( (0 - 0x19 - 0x08 - 25) & 0xFF ))
put 0x14D "$(printf '%02X' "$checksum")"
# Code whose targets become labels: jp and rst in bank 00, jr and call in
# bank 05, jp in bank 1FF.
put 0x150 C3 00 02 FF              # 0150 jp 0200, rst 38
put $((5 * 0x4000)) 18 02 00 00 CD 00 41   # 05:4000 jr 4004; 05:4004 call 4100
put $((0x1FF * 0x4000 + 0x3FF0)) C3 F0 7F  # 1FF:7FF0 jp 7FF0

# Names read: banks of several widths, a local, CR LF, comments, a name
# inside an instruction, names in RAM, names the debugger would refuse.
printf '%s\n' \
  '; names of a test ROM' \
  '0:0150 Start' \
  '00:0151 InsideJump ; inside the jp' \
  '005:4000 BankFive' \
  '05:4010 .sub' \
  $'0005:4020 CrLf\r' \
  '01FF:7FFF LastByte' \
  '0100:4000 Bank100' \
  '00:0000 _private' \
  'C000 wCounter' \
  '00:FF80 hTemp' \
  '' \
  '05:4100 BankFive.far' >in.sym

checked=0

# check_written WHAT FILE EXPECTED_LINE...: FILE, written by gbtrox-cli, is
# sorted, has the lines expected, and mGBA finds every name of it at the bank
# and address written when it stands beside the ROM as rom.sym.
check_written() {
  local what=$1 file=$2
  shift 2
  local names=() places=() place name expected
  while read -r place name; do
    case $place in ';'*) continue ;; esac
    case $name in .*) continue ;; esac  # block marks are not names
    names+=("$name")
    places+=("$place")
  done <"$file"
  [ ${#names[@]} -ge 12 ] || problem "${#names[@]} names: $(cat "$file")"
  for expected in "$@"; do
    grep -qxF "$expected" "$file" || problem "no line \"$expected\""
  done
  if grep -q $'\r' "$file"; then problem "a carriage return"; fi
  local previous=-1 key
  for place in "${places[@]}"; do
    key=$(( (16#${place%%:*} << 16) | 16#${place##*:} ))
    [ "$key" -ge "$previous" ] || problem "not sorted by bank and address at $place"
    previous=$key
  done

  # Ask the debugger for every name, one print a line.
  [ "$file" = rom.sym ] || cp "$file" rom.sym
  local commands=""
  for name in "${names[@]}"; do commands+="print $name"$'\n'; done
  commands+=$'quit\n'
  printf '%s' "$commands" |
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$mgba" -d rom.gb >mgba.out 2>&1
  local answers=() line
  while IFS= read -r line; do answers+=("$line"); done < <(
    grep -E '^( \$[0-9A-Fa-f]+:[0-9A-Fa-f]+| -?[0-9]+|Parse error)$' mgba.out)
  [ ${#answers[@]} -eq ${#names[@]} ] ||
    problem "mGBA answered ${#answers[@]} of ${#names[@]} names: $(tail -n 20 mgba.out)"
  local i written answer
  for i in "${!names[@]}"; do
    written=${places[$i]}
    answer=${answers[$i]:-none}
    if ! [[ $answer =~ ^\ \$([0-9A-Fa-f]+):([0-9A-Fa-f]+)$ ]] ||
      [ $((16#${BASH_REMATCH[1]})) -ne $((16#${written%%:*})) ] ||
      [ $((16#${BASH_REMATCH[2]})) -ne $((16#${written##*:})) ]; then
      problem "mGBA resolves ${names[$i]} (written $written) to \"$answer\""
    fi
  done
  checked=$((checked + ${#names[@]}))
  end_case "$what"
}

read_names=("00:0150 Start" "01FF:7FFF LastByte" "0100:4000 Bank100" "05:4010 BankFive.sub"
  "00:0000 L_private" "05:4100 BankFive.far" "00:C000 wCounter" "00:0151 InsideJump")

# Written with the listing: the names read and the labels of the linear walk.
"$cli" --quiet --sym in.sym --write-sym rom.sym rom.gb /dev/null || exit 1
check_written "with the listing" rom.sym "${read_names[@]}" \
  "00:0200 B000_0200" "00:0038 B000_0038" "05:4004 B005_4004" "01FF:7FF0 B1FF_7FF0"

# Written with a source: the names read and the labels by the same rule,
# the vector of rst too, though the source keeps rst's number.
"$cli" --quiet --syntax gas --sym in.sym --write-sym source.sym rom.gb /dev/null || exit 1
check_written "with a gas source" source.sym "${read_names[@]}" \
  "00:0200 B000_0200" "00:0038 B000_0038" "05:4004 B005_4004" "01FF:7FF0 B1FF_7FF0"

echo "mgba: $checked names checked"
summary mgba
