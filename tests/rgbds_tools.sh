#!/usr/bin/env bash
# RGBDS (rgbasm, rgblink, rgbfix) for the tests that assemble sources with it.
# Debian does not package it: the programs on PATH are used where they are
# there, else RGBDS 1.0.3 is built once from the archive beside the
# repository (../shared/tools/rgbds-1.0.3.tar.gz) into build/tools, where
# every later test finds it.
#
# Sourced:  source tests/rgbds_tools.sh; rgbds_tools || exit $?
#   sets rgbasm, rgblink and rgbfix to the programs; returns 77 with a
#   "SKIP: reason" line where there is neither, 1 with the reason where the
#   build failed; sym_places SYM prints a .sym's names for comparing
#   rgblink's with ours.
# Run:      bash tests/rgbds_tools.sh
#   prints the folder that holds the three programs, with the same statuses.

rgbds_version=1.0.3

# The archive beside the repository; from a git worktree, beside the
# repository the worktree belongs to.
rgbds_archive() {  # rgbds_archive TOP
  local top=$1 common
  local name=shared/tools/rgbds-$rgbds_version.tar.gz
  if [ -f "$top/../$name" ]; then
    echo "$top/../$name"
    return 0
  fi
  common=$(git -C "$top" rev-parse --path-format=absolute --git-common-dir 2>/dev/null) || return 1
  [ -f "$common/../../$name" ] || return 1
  echo "$common/../../$name"
}

# Builds rgbasm, rgblink and rgbfix into FOLDER: unpacked and made beside it,
# then moved there whole, so that a build cut short leaves no FOLDER behind.
rgbds_build() {  # rgbds_build ARCHIVE FOLDER
  local archive=$1 folder=$2 part log jobs
  # Its Makefile's own flags, set here so that none of the caller's reach
  # it: without NDEBUG some errors of the source end in a failed assertion.
  local release_flags="-O3 -flto -DNDEBUG"
  part=$(mktemp -d "$folder.part-XXXXXX") || return 1
  log=$part/build.log
  jobs=$(nproc)
  [ "$jobs" -le 6 ] || jobs=6
  if ! tar -xzf "$archive" -C "$part" >"$log" 2>&1 ||
    ! make -C "$part/rgbds-$rgbds_version" -j"$jobs" "CXXFLAGS=$release_flags" LDFLAGS= \
      rgbasm rgblink rgbfix >>"$log" 2>&1; then
    echo "FAIL: building RGBDS $rgbds_version from $archive failed:" >&2
    tail -15 "$log" >&2
    rm -rf "$part"
    return 1
  fi
  mv "$part/rgbds-$rgbds_version" "$folder" && rm -rf "$part"
}

rgbds_tools() {
  if command -v rgbasm >/dev/null && command -v rgblink >/dev/null &&
    command -v rgbfix >/dev/null; then
    # shellcheck disable=SC2034  # read by the tests that source this file
    rgbasm=$(command -v rgbasm) rgblink=$(command -v rgblink) rgbfix=$(command -v rgbfix)
    return 0
  fi
  local top tools folder archive tool
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || return 1
  tools=$top/build/tools
  folder=$tools/rgbds-$rgbds_version
  if [ ! -x "$folder/rgbfix" ]; then
    if ! archive=$(rgbds_archive "$top"); then
      echo "SKIP: rgbasm is not on PATH and ../shared/tools/rgbds-$rgbds_version.tar.gz is not beside the repository to build it from"
      return 77
    fi
    for tool in bison make c++; do
      if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool, which building RGBDS needs, is not installed (scripts/install-deps.sh start test installs it)"
        return 77
      fi
    done
    mkdir -p "$tools" || return 1
    # One build for tests that start together: the others wait for it.
    {
      flock 9 || return 1
      [ -x "$folder/rgbfix" ] || rgbds_build "$archive" "$folder" || return 1
    } 9>"$tools/rgbds.lock"
  fi
  # shellcheck disable=SC2034  # read by the tests that source this file
  rgbasm=$folder/rgbasm rgblink=$folder/rgblink rgbfix=$folder/rgbfix
}

# The names of a .sym file (ours or rgblink's) as "BANK ADDRESS NAME"
# lines, sorted, to be compared as sets: a line without a bank is in bank
# 00, or 01 at 4000-7FFF; rgblink's lower-case hex is read alike.
sym_places() {  # sym_places SYM
  local place name bank address
  sed 's/;.*//' "$1" | while read -r place name _; do
    [ -n "$name" ] || continue
    address=$((16#${place#*:}))
    if [[ $place == *:* ]]; then
      bank=$((16#${place%%:*}))
    else
      bank=$((address >= 0x4000 && address < 0x8000 ? 1 : 0))
    fi
    printf '%d %04X %s\n' "$bank" "$address" "$name"
  done | sort
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  rgbds_tools || exit $?
  dirname "$rgbasm"
fi
