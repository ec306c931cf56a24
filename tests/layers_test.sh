#!/usr/bin/env bash
# The folders as layers: each folder's code includes only its own headers and
# those of the folders below it in this table, so that no folder includes
# one above it and no two include each other. A new folder gets a row here
# and in docs/ARCHITECTURE.md.
# Usage: layers_test.sh SOURCE_DIR
set -u
root=$1
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# folder: the folders it may include (its own is always allowed)
layers=(
  "base:"
  "decoder:"
  "cartridge: decoder"
  "symbols: base decoder"
  "trace: base decoder"
  "walk: base decoder"
  "source: base decoder cartridge symbols walk"
  "run: base decoder cartridge symbols trace walk source"
  "window: base decoder run"
  "app: base run source window"
)

for row in "${layers[@]}"; do
  folder=${row%%:*}
  allowed=" $folder ${row#*:} "
  [ -d "$root/$folder" ] || { check "the folder $folder exists" false; continue; }
  wrong=$(cd "$root" && grep -Hn '^#include "[a-z_]*/' "$folder"/*.h "$folder"/*.cpp "$folder"/*.in 2>/dev/null |
    while IFS= read -r line; do
      included=${line#*#include \"}
      included=${included%%/*}
      [[ $allowed == *" $included "* ]] || echo "$line"
    done)
  check "$folder includes only $allowed${wrong:+ (but: $wrong)}" [ -z "$wrong" ]
done

# Every folder with code has its row.
for folder in "$root"/*/; do
  folder=$(basename "$folder")
  case $folder in build | tests | fuzz | bench | docs | packaging | scripts | cmake) continue ;; esac
  ls "$root/$folder"/*.h "$root/$folder"/*.cpp >/dev/null 2>&1 || continue
  found=0
  for row in "${layers[@]}"; do [ "${row%%:*}" = "$folder" ] && found=1; done
  check "the folder $folder has its place among the layers" [ "$found" -eq 1 ]
done

summary layers
