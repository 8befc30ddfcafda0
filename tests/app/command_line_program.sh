#!/usr/bin/env bash
# The real program's answers on the command line: --help and --version print
# to standard output and exit 0, a wrong command line prints one line to
# standard error and exits 2, all without a display (no window system is
# reached, so help works over ssh and for manual-page tools).
#
# usage: command_line_program.sh <program> <version>
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <program> <version>" >&2
  exit 2
fi
program=$1
version=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-cli.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "command line: FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the program with no display; sets status, out and err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
[ "$status" -eq 0 ] || fail "--help exited $status"
[ "$(head -n 1 "$work/out")" = "Usage: Zentabi [FOLDER]" ] || fail "--help's first line: $(head -n 1 "$work/out")"
grep -q '^  --version ' "$work/out" || fail "--help does not list --version"
# Each mode on one usage line of its own, its options wrapped below it.
usage=$(sed '/^Sort the files/,$d' "$work/out")
stray=$(grep -v -E '^(Usage: Zentabi |  or:  Zentabi --(list|run|undo) |             \[)' <<<"$usage")
[ -z "$stray" ] || fail "--help's usage has a line of no mode: $stray"
for mode in list run undo; do
  [ "$(grep -c "^  or:  Zentabi --$mode " <<<"$usage")" -eq 1 ] || fail "--help's usage gives --$mode twice or not at all"
done
[ -z "$err" ] || fail "--help wrote to standard error: $err"

run --version
[ "$status" -eq 0 ] || fail "--version exited $status"
[ "$out" = "Zentabi $version" ] || fail "--version printed: $out"
[ -z "$err" ] || fail "--version wrote to standard error: $err"

for arguments in "--frobnicate" "/a /b" "-platform offscreen"; do
  # shellcheck disable=SC2086 # the words are the arguments
  run $arguments
  [ "$status" -eq 2 ] || fail "'$arguments' exited $status, not 2"
  [ -z "$out" ] || fail "'$arguments' wrote to standard output: $out"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$arguments' did not write one line: $err"
  case $err in
    "Zentabi: "*"(usage: Zentabi [--help | --version | [--] FOLDER])") ;;
    *) fail "'$arguments' wrote: $err" ;;
  esac
done

# The window-less modes name their own usage. Each line: the arguments, then
# the usage the one line ends with.
while IFS='|' read -r arguments usage; do
  # shellcheck disable=SC2086 # the words are the arguments
  run $arguments
  [ "$status" -eq 2 ] || fail "'$arguments' exited $status, not 2"
  [ -z "$out" ] || fail "'$arguments' wrote to standard output: $out"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$arguments' did not write one line: $err"
  [[ "$err" == "Zentabi: "*"(usage: Zentabi $usage)" ]] || fail "'$arguments' wrote: $err"
done <<'EOF'
--run|--run [--copy-then-delete] [--index=STYLE] [--no-log] [--yes] [--] FOLDER
--run --yes /a /b|--run [--copy-then-delete] [--index=STYLE] [--no-log] [--yes] [--] FOLDER
--undo /x|--undo [--give-up] [--no-log] [--yes]
--undo -z|--undo [--give-up] [--no-log] [--yes]
--run --give-up /x|--run [--copy-then-delete] [--index=STYLE] [--no-log] [--yes] [--] FOLDER
--list -z|--list [--copy-then-delete] [--index=STYLE] [-z] [--] FOLDER
--list --yes /x|--list [--copy-then-delete] [--index=STYLE] [-z] [--] FOLDER
--list --run /x|--list [--copy-then-delete] [--index=STYLE] [-z] [--] FOLDER
-z /x|[--help | --version | [--] FOLDER]
--list --index=rows /x|--list [--copy-then-delete] [--index=STYLE] [-z] [--] FOLDER
--run --yes /x --index|--run [--copy-then-delete] [--index=STYLE] [--no-log] [--yes] [--] FOLDER
--undo --index=row|--undo [--give-up] [--no-log] [--yes]
--index=row /x|[--help | --version | [--] FOLDER]
EOF

# Help that cannot be written is no success.
env -u DISPLAY "$program" --help >/dev/full 2>/dev/null && fail "--help into a full device exited 0"

[ "$failures" -eq 0 ] || exit 1
echo "command line: PASS"
