# The pass and fail count of the shell tests, sourced by each of them:
#   check DESCRIPTION COMMAND...   counts COMMAND's success, or says FAIL
# Each test ends with its own "NAME: $passes passed, $failures failed" line.
failures=0
passes=0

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
