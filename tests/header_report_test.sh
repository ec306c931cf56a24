#!/usr/bin/env bash
# gbtrox-cli --header against cartridge headers that sdcc's makebin writes
# with known values and checksums of its own, then with bytes changed.
# Usage: header_report_test.sh GBTROX_CLI
set -u
cli=$1
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
need_programs "scripts/install-deps.sh installs sdcc" makebin
work_folder header
cd "$work" || exit 1

# report ROM: runs --header, keeps status and output
report() {
  "$cli" --header "$1" >out 2>err
  status=$?
}

# expect DESCRIPTION LINE...: every line is in the last report
expect() {
  local what=$1 line
  shift
  [ "$status" -eq 0 ] || problem "exit $status ($(cat err))"
  for line in "$@"; do
    grep -qxF -- "$line" out || problem "no line '$line' in: $(tr '\n' '|' <out)"
  done
  end_case "$what"
}

# One byte of code at 0000 is all the image makebin needs.
printf ':0100000000FF\n:00000001FF\n' >one.ihx

makebin -Z -yn TROXHEAD -yk 01 -yl 0x33 -yt 0x13 -ya 4 -yo 4 -yc -ys -yj one.ihx full.gb
header_sum=$(byte_at full.gb 0x14D)
global_sum=$(byte_at full.gb 0x14E)$(byte_at full.gb 0x14F)
report full.gb
expect "makebin header with every option" \
  "Title: TROXHEAD" \
  "Manufacturer code: none" \
  "CGB flag: 80 (CGB enhanced, works on older models too)" \
  "New licensee code: 01 (Nintendo Research & Development 1)" \
  "SGB flag: 03 (supports SGB functions)" \
  "Cartridge type: 13 (MBC3+RAM+BATTERY)" \
  "ROM size: 01 (64 KiB, 4 banks); the file's size agrees" \
  "RAM size: 03 (32 KiB, 4 banks of 8 KiB)" \
  "Destination: 01 (Overseas only)" \
  "Old licensee code: 33 (see the new licensee code)" \
  "Header checksum: $header_sum ok" \
  "Global checksum: $global_sum ok" \
  "Boot logo: the expected bytes"
[ "$(wc -l <out)" -eq 14 ] || fail "the report has $(wc -l <out) lines, not 14"
for name in Title "Manufacturer code" "CGB flag" "New licensee code" "SGB flag" "Cartridge type" \
  "ROM size" "RAM size" Destination "Old licensee code" Version "Header checksum" \
  "Global checksum" "Boot logo"; do
  grep -q "^$name: " out || fail "no '$name:' line"
done

makebin -Z -yC -yN -yl 0x01 -yt 0x1B -ya 16 -yo 2 one.ihx plain.gb
report plain.gb
expect "makebin header for CGB only, without the logo" \
  "CGB flag: C0 (CGB only)" \
  "Cartridge type: 1B (MBC5+RAM+BATTERY)" \
  "RAM size: 04 (128 KiB, 16 banks of 8 KiB)" \
  "Destination: 00 (Japan and possibly overseas)" \
  "Old licensee code: 01 (Nintendo)" \
  "ROM size: 00 (32 KiB, 2 banks); the file's size agrees" \
  "Boot logo: not the expected bytes"

# A wrong header checksum: the computed one is the value makebin stored.
cp full.gb bad-header.gb
put_bytes bad-header.gb 0x14D "$([ "$header_sum" = 00 ] && echo 01 || echo 00)"
report bad-header.gb
expect "a changed header checksum" \
  "Header checksum: $(byte_at bad-header.gb 0x14D) bad, computed $header_sum"

# A wrong global checksum: its own two bytes are not summed.
cp full.gb bad-global.gb
put_bytes bad-global.gb 0x14E "$([ "${global_sum:0:2}" = 00 ] && echo 01 || echo 00)"
report bad-global.gb
expect "a changed global checksum" \
  "Global checksum: $(byte_at bad-global.gb 0x14E)${global_sum:2:2} bad, computed $global_sum" \
  "Header checksum: $header_sum ok"

# A file longer than its header declares.
cp full.gb longer.gb
printf '\x00' >>longer.gb
report longer.gb
expect "a file longer than declared" \
  "ROM size: 01 (64 KiB, 4 banks); the file has 65537 bytes, which does not agree"

# Short files: an error naming the file, exit 1; the whole header is enough.
for size in 0 1 335; do
  head -c "$size" full.gb >short.gb
  report short.gb
  [ "$status" -eq 1 ] || fail "$size-byte file exits $status, not 1"
  grep -q 'gbtrox-cli: Cannot read the cartridge header of "short.gb": the file is shorter' err ||
    fail "$size-byte file: message is '$(cat err)'"
  [ ! -s out ] || fail "$size-byte file printed a report"
done
head -c 336 full.gb >exact.gb
report exact.gb
expect "a file of exactly the header" "Title: TROXHEAD" \
  "ROM size: 01 (64 KiB, 4 banks); the file has 336 bytes, which does not agree"

# Every byte of 0134-014C counts in the header checksum, worked out here as
# the hardware documentation gives it (x = x - byte - 1 over 0134-014C): no
# byte of them is FF, which the sum would pass over whatever it does.
cp exact.gb counted.gb
for ((at = 0x134; at <= 0x14C; at++)); do put_bytes counted.gb $at "$(printf '%02X' $((at - 0x134 + 0x21)))"; done
put_bytes counted.gb 0x14C 7E
sum=$(od -An -tu1 -v -j $((0x134)) -N 25 counted.gb | awk '{ for (i = 1; i <= NF; i++) x = (x - $i - 1) % 256 }
  END { printf "%02X", (x + 256) % 256 }')
put_bytes counted.gb 0x14D "$sum"
# The global checksum: every byte of the file but its own two (014E and 014F
# are the bytes at 334 and 335).
global=$(od -An -tu1 -v counted.gb | awk '{ for (i = 1; i <= NF; i++) { if (at != 334 && at != 335) x += $i; at++ } }
  END { printf "%04X", x % 65536 }')
report counted.gb
expect "a header without FF at 0134-014C" "Header checksum: $sum ok" "Version: 7E" \
  "Global checksum: $(byte_at counted.gb 0x14E)$(byte_at counted.gb 0x14F) bad, computed $global"
put_bytes counted.gb 0x14C 7F
report counted.gb
expect "014C is summed" "Header checksum: $sum bad, computed $(printf '%02X' $(((0x$sum + 255) % 256)))"

# A new licensee code of two 00 bytes, as older cartridges have it.
cp exact.gb no-licensee.gb
put_bytes no-licensee.gb 0x144 00
put_bytes no-licensee.gb 0x145 00
report no-licensee.gb
expect "new licensee code 00 00" "New licensee code: 00 00 (unknown)"

report missing.gb
[ "$status" -eq 1 ] || fail "a missing file exits $status"
grep -q 'Cannot open the ROM "missing.gb": No such file or directory' err || fail "missing: $(cat err)"
"$cli" --header full.gb out.txt >/dev/null 2>&1
[ $? -eq 2 ] || fail "--header with a LISTING is not a usage error"
[ ! -e out.txt ] || fail "--header with a LISTING created it"

summary "header report"
