#!/usr/bin/env bash
# The set-up script as a user without root and without sudo meets it: with
# packages missing it says in one line that installing needs root and names
# them, and stops before apt; with nothing missing it needs no rights at all.
# dpkg-query is replaced by a stand-in that answers "missing" or "installed",
# and PATH holds no sudo. Run as root, the script runs as the user nobody.
# Usage: setup_test.sh INSTALL_DEPS
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-setup-XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$1" "$work/install-deps.sh"
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null; then
    echo "SKIP: running as root and setpriv (util-linux) is missing to become a user"
    exit 0
  fi
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# A PATH with what the script needs, a dpkg-query stand-in, and no sudo.
mkdir "$work/bin"
for tool in bash grep id env cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
for answer in missing installed; do
  mkdir "$work/$answer"
  if [ "$answer" = installed ]; then
    printf '#!%s\necho "install ok installed"\n' "$(command -v sh)" >"$work/$answer/dpkg-query"
  else
    printf '#!%s\nexit 1\n' "$(command -v sh)" >"$work/$answer/dpkg-query"
  fi
  chmod 755 "$work/$answer/dpkg-query"
done
chmod -R a+rX "$work"

run() {  # run ANSWER GROUP...: sets status, err, err_lines, out
  local answer=$1
  shift
  (cd "$work" && "${as_user[@]}" "$work/bin/env" -i PATH="$work/$answer:$work/bin" \
    "$work/bin/bash" "$work/install-deps.sh" "$@" >"$work/stdout" 2>"$work/stderr")
  status=$?
  out=$(cat "$work/stdout")
  err=$(cat "$work/stderr")
  err_lines=$(wc -l <"$work/stderr")
}

run missing start
check "missing packages without rights: exit 1 (was $status)" test "$status" -eq 1
check "missing packages without rights: one line (was: $err)" test "$err_lines" -eq 1
check "the line says installing needs root or sudo" grep -q "needs root" <<<"$err"
check "the line names the missing packages" grep -q "qt6-base-dev" <<<"$err"
check "nothing is attempted with apt" test -z "$out"

run installed start test
check "nothing missing: exit 0 without rights (was $status: $err)" test "$status" -eq 0
check "nothing missing: silent" test -z "$out$err"

run installed nonsense
check "an unknown group: exit 2 (was $status)" test "$status" -eq 2
check "an unknown group is named" grep -q "unknown group 'nonsense'" <<<"$err"

echo "setup: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
