# shellcheck shell=bash
# What the shell tests share, sourced by each of them (and by
# scripts/package-check.sh):
#   counting   check DESCRIPTION COMMAND...  counts COMMAND's success, or says FAIL
#              fail MESSAGE / pass           a failure or a success found otherwise
#              problem MESSAGE, end_case NAME  a case of several checks, counted once
#              row NAME STATUS MESSAGE CHECK COMMAND [NEED]  a case of a table
#              skip REASON                   a case or a part that cannot run here
#              summary NAME                  the test's last line and its status
#   skipping   skip_test REASON              the whole test cannot run: status 77
#              need_programs WHERE PROGRAM...  skip_test where one is missing
#   words      contains TEXT PART, have PROGRAM, quietly COMMAND..., program_path NAME
#   files      work_folder NAME              a fresh folder $work, removed at the end
#              at_exit CODE                  shell code run when the test ends
#              put_bytes FILE OFFSET HEX..., byte_at FILE OFFSET
#   runs       capture COMMAND...            sets status, out, err and err_lines
failures=0
passes=0
skips=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}

fail() {  # fail MESSAGE...: a failure the test found by its own means
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

pass() { passes=$((passes + 1)); }

skip() {  # skip REASON...: a case, or a part of the test, that cannot run here
  echo "SKIP: $*"
  skips=$((skips + 1))
}

# A case of several checks: each problem is noted, and the case counts once,
# as passed where nothing was noted, else as failed with what was.
case_problems=()
problem() { case_problems+=("$*"); }

end_case() {  # end_case NAME: false where the case failed
  local -a noted=("${case_problems[@]}")
  case_problems=()
  if [ ${#noted[@]} -eq 0 ]; then
    passes=$((passes + 1))
    return 0
  fi
  failures=$((failures + 1))
  local joined
  printf -v joined '%s; ' "${noted[@]}"
  echo "FAIL: $1: ${joined%; }" >&2
  return 1
}

# The cases of a table. The variable only (a regular expression), where the
# test sets it, picks the cases that run; unmet[NEED] says why something a
# case needs cannot be had here, and such a case is skipped with the reason.
declare -A unmet=()
wanted() {  # wanted NAME [NEED]: whether the case is to run
  [ -z "${only:-}" ] || [[ $1 =~ $only ]] || return 1
  if [ -n "${2:-}" ] && [ -n "${unmet[$2]:-}" ]; then
    skip "$1: ${unmet[$2]}"
    return 1
  fi
}

# row NAME STATUS MESSAGE CHECK COMMAND [NEED]: runs COMMAND (shell code)
# with bash in the current folder, standard output into case.out and
# standard error into case.err, and expects the exit status, MESSAGE within
# case.err (empty: case.err empty) and CHECK (shell code) true. A test that
# defines row_setup has it run before each case, one that defines
# row_invariants after each (it notes a problem for what must hold after
# every case). A command that exits 77 where another status is expected
# skips its case, with case.err as the reason.
row() {
  local name=$1 status=$2 message=$3 check=$4 command=$5 need=${6:-}
  wanted "$name" "$need" || return 0
  if declare -F row_setup >/dev/null; then row_setup; fi
  timeout 120 bash -c "$command" >case.out 2>case.err
  local got=$?
  if [ "$got" -eq 77 ] && [ "$status" -ne 77 ]; then
    skip "$name: $(cat case.err)"
    return
  fi
  [ "$got" -eq "$status" ] || problem "exit status $got, not $status"
  if [ -z "$message" ]; then
    [ ! -s case.err ] || problem "standard error not empty"
  else
    grep -qF -- "$message" case.err || problem "no message: $message"
  fi
  eval "$check" || problem "check failed: $check"
  if declare -F row_invariants >/dev/null; then row_invariants; fi
  end_case "$name" || sed 's/^/    stderr: /' case.err | head -5 >&2
}

summary() {  # summary NAME: "NAME: P passed, F failed[, S skipped]"; false on a failure
  local skipped=""
  [ "$skips" -eq 0 ] || skipped=", $skips skipped"
  echo "$1: $passes passed, $failures failed$skipped"
  [ "$failures" -eq 0 ]
}

skip_test() {  # skip_test REASON...: the whole test cannot run here
  echo "SKIP: $*"
  exit 77
}

need_programs() {  # need_programs WHERE_FROM PROGRAM...: skips the test where one is missing
  local where_from=$1 program
  shift
  for program; do
    have "$program" || skip_test "$program is not installed ($where_from)"
  done
}

contains() { [[ $1 == *"$2"* ]]; }
have() { command -v "$1" >/dev/null; }
quietly() { "$@" >/dev/null 2>&1; }
program_path() { case $1 in */*) realpath "$1" ;; *) command -v "$1" ;; esac; }

# The actions at_exit was given run when the test ends, the latest first, so
# that what was set up inside the work folder goes before the folder.
exit_actions=()
at_exit() {  # at_exit CODE
  exit_actions=("$1" "${exit_actions[@]}")
  trap run_exit_actions EXIT
}
run_exit_actions() {
  local action
  for action in "${exit_actions[@]}"; do eval "$action" || true; done
}

work_folder() {  # work_folder NAME: sets work to a fresh folder, removed when the test ends
  work=$(mktemp -d "${TMPDIR:-/tmp}/gbtrox-$1-XXXXXX") || exit 1
  work=$(realpath "$work")
  at_exit remove_work_folder
}
remove_work_folder() { rm -rf "$work"; }

put_bytes() {  # put_bytes FILE OFFSET HEX...: bytes written over FILE at a 0-based offset
  local file=$1 offset=$2 bytes="" byte
  shift 2
  for byte; do bytes+="\\x$byte"; done
  printf '%b' "$bytes" | dd of="$file" bs=1 seek=$((offset)) conv=notrunc status=none
}

byte_at() {  # byte_at FILE OFFSET: the byte there, as two capital hexadecimal digits
  od -An -tx1 -j "$(($2))" -N1 "$1" | tr -d ' \n' | tr a-f A-F
}

# shellcheck disable=SC2034  # status, out, err and err_lines are the caller's to read
capture() {  # capture COMMAND...: runs it; sets status, out, err and err_lines
  "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  out=$(cat "$work/stdout")
  err=$(cat "$work/stderr")
  err_lines=$(wc -l <"$work/stderr")
}
