#!/usr/bin/env bash
# The set-up script as a user without root meets it, without sudo and with a
# sudo that refuses: with packages missing it says in one line that
# installing needs root and names them, and stops before apt; with a sudo
# that grants, it installs; with nothing missing it needs no rights at all.
# dpkg-query is replaced by a stand-in that answers "missing" or "installed",
# and PATH holds no sudo but the stand-ins the cases put there. Run as root, the script runs as the user nobody.
# Usage: setup_test.sh INSTALL_DEPS
set -u
# shellcheck source=tests/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
work_folder setup
chmod 755 "$work"
cp "$1" "$work/install-deps.sh"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  have setpriv || skip_test "running as root and setpriv (util-linux) is missing to become a user"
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

# sudo as a user meets it who may not use it (it says so in its own words
# and fails), and as one who may (it runs the command); apt-get as a
# stand-in that notes what it was asked.
mkdir "$work/refusing-sudo" "$work/granting-sudo"
printf '#!%s\necho "sudo: a password is required" >&2\nexit 1\n' "$(command -v sh)" \
  >"$work/refusing-sudo/sudo"
cat >"$work/granting-sudo/sudo" <<EOF
#!$(command -v sh)
[ "\$1" = -n ] && shift
[ "\$1" = -l ] && { echo /usr/bin/apt-get; exit 0; }
exec "\$@"
EOF
printf '#!%s\necho "apt-get $*" >>"%s/apt.log"\n' "$(command -v sh)" "$work" >"$work/granting-sudo/apt-get"
touch "$work/apt.log"
chmod 755 "$work/refusing-sudo/sudo" "$work/granting-sudo/sudo" "$work/granting-sudo/apt-get"
chmod 666 "$work/apt.log"
extra_path=""

cd "$work" || exit 1
run() {  # run ANSWER GROUP...: sets status, err, err_lines, out
  local answer=$1
  shift
  capture "${as_user[@]}" "$work/bin/env" -i PATH="$work/$answer:$extra_path$work/bin" \
    "$work/bin/bash" "$work/install-deps.sh" "$@"
}

run missing start
check "missing packages without rights: exit 1 (was $status)" test "$status" -eq 1
check "missing packages without rights: one line (was: $err)" test "$err_lines" -eq 1
check "the line says installing needs root or sudo" grep -q "needs root" <<<"$err"
check "the line names the missing packages" grep -q "qt6-base-dev" <<<"$err"
check "nothing is attempted with apt" test -z "$out"

extra_path=$work/refusing-sudo:
run missing start
check "sudo without rights: exit 1 (was $status)" test "$status" -eq 1
check "sudo without rights: the same one line (was: $err)" test "$err_lines" -eq 1
check "sudo without rights: the line says installing needs root" grep -q "needs root" <<<"$err"
check "sudo without rights: the line names the missing packages" grep -q "qt6-base-dev" <<<"$err"
check "sudo without rights: nothing is attempted with apt" test -z "$out"

extra_path=$work/granting-sudo:
run missing start
check "sudo with rights: exit 0 (was $status: $err)" test "$status" -eq 0
check "sudo with rights: apt-get updates, then installs the packages: $(cat "$work/apt.log")" \
  grep -q "^apt-get .*install .*qt6-base-dev" <(sed -n 2p "$work/apt.log")
check "sudo with rights: the update comes first" grep -qx "apt-get update" <(sed -n 1p "$work/apt.log")
extra_path=""

run installed start test
check "nothing missing: exit 0 without rights (was $status: $err)" test "$status" -eq 0
check "nothing missing: silent" test -z "$out$err"

run installed nonsense
check "an unknown group: exit 2 (was $status)" test "$status" -eq 2
check "an unknown group is named" grep -q "unknown group 'nonsense'" <<<"$err"

summary setup
