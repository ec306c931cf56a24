#!/usr/bin/env bash
# scripts/start.sh as a user runs it from a folder of their own: it builds in
# the repository, but the window starts in the user's folder, so that a ROM
# or a listing named relative to it is the user's file. The build is
# replaced by stand-ins: cmake records where it ran, install-deps.sh does
# nothing, and the built window records its folder and its arguments.
# Usage: start_script_test.sh START_SH
set -u
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
work_folder start-script

repo=$work/checkout
mkdir -p "$repo/scripts" "$repo/build/release/app" "$work/bin" "$work/home/roms"
cp "$1" "$repo/scripts/start.sh"
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/install-deps.sh"
printf '#!/bin/sh\npwd >>"%s/cmake.folders"\n' "$work" >"$work/bin/cmake"
printf '#!/bin/sh\npwd >"%s/window.folder"\nprintf "%%s\\n" "$@" >"%s/window.arguments"\n' \
  "$work" "$work" >"$repo/build/release/app/gbtrox"
chmod +x "$work/bin/cmake" "$repo/build/release/app/gbtrox"

(cd "$work/home" && PATH="$work/bin:$PATH" bash ../checkout/scripts/start.sh "roms/rand.gb" >"$work/out" 2>&1)
status=$?
check "start.sh exits as the window does (was $status: $(cat "$work/out"))" test "$status" -eq 0
check "the build runs in the repository (cmake ran in: $(sort -u "$work/cmake.folders" | tr '\n' ' '))" \
  test "$(sort -u "$work/cmake.folders")" = "$repo"
check "the window starts in the user's folder (it started in: $(cat "$work/window.folder" 2>/dev/null))" \
  test "$(cat "$work/window.folder" 2>/dev/null)" = "$work/home"
check "the window gets the user's arguments as given: $(cat "$work/window.arguments" 2>/dev/null)" \
  test "$(cat "$work/window.arguments" 2>/dev/null)" = "roms/rand.gb"

summary "start script"
