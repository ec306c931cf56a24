#!/usr/bin/env bash
# Runs shellcheck over every shell file of the project: the scripts, the tests
# and what they source, CI's script, the benchmark's driver and the bash
# completion. Any finding fails; a finding that is wrong about a line is
# silenced on that line with "# shellcheck disable=SCNNNN  # the reason".
# Usage: scripts/lint-shell.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null ||
  { echo "lint-shell: shellcheck is missing (scripts/install-deps.sh test installs it)" >&2; exit 1; }

# A shell file: a name ending in .sh or bash-completion, or a first line that
# runs sh or bash.
shell_files=()
while IFS= read -r -d '' file; do
  case $file in
    *.sh | *bash-completion) shell_files+=("$file") ;;
    *) head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)' && shell_files+=("$file") ;;
  esac
done < <(find .ci bench packaging scripts tests -type f -not -path 'tests/golden/*' -print0 | sort -z)

# -x follows the files a script sources, named by its "# shellcheck
# source=" lines from the top of the repository.
if shellcheck -x "${shell_files[@]}"; then
  echo "lint-shell: ${#shell_files[@]} files, no finding"
else
  echo "lint-shell: shellcheck finds the above in the project's shell files" >&2
  exit 1
fi
