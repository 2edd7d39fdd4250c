#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format says.
# With a git revision as argument, only the files changed since it are checked;
# without one, every tracked file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -gt 0 ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
    [ ${#files[@]} -eq 0 ] && { echo "check-format: nothing to check"; exit 0; }
elif command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    # No git (a fresh machine, a copy of the tree): every source folder's files.
    mapfile -t files < <(find src host demo hostdb tools tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
# Every file is checked when no revision is given: an empty list is a fault of
# this script, never a pass.
[ ${#files[@]} -eq 0 ] && { echo "check-format: no C++ file found to check" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "check-format: run 'clang-format -i' on the files above" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
