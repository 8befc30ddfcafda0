#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it under the tree's .clang-format; `make format` rewrites them. Only files
# git knows are looked at, so a build tree inside the source is not.
#
# usage: check_format.sh <source folder>
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <source folder>" >&2
  exit 2
fi
cd "$1" || exit 2
# A tree unpacked from a source archive has no git to say which files are
# its own: skipped (77), which CTest reports as such.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "format: SKIP: not a git work tree" >&2; exit 77; }
command -v clang-format >/dev/null || { echo "format: FAIL: clang-format is not installed" >&2; exit 1; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "format: FAIL: no C++ files found under $1" >&2; exit 1; }
if ! clang-format --dry-run -Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/format.$$"; then
  grep -o '^[^:]*' "${TMPDIR:-/tmp}/format.$$" | sort -u | sed 's/^/format: not formatted: /' >&2
  rm -f "${TMPDIR:-/tmp}/format.$$"
  echo "format: FAIL: run make format" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/format.$$"
echo "format: PASS (${#files[@]} files)"
