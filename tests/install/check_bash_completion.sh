#!/usr/bin/env bash
# The bash completion file: for a table of command lines, what the completion
# function offers for the last word, in a folder that holds a folder with a
# space in its name, one beginning with "-" and a plain file. Then the same
# file in a real interactive bash on a terminal (script(1)): Tab typed into
# lines that a stand-in Zentabi, a shell function, records as it receives
# them, so that readline's quoting of what it inserts is checked too.
# Both run without the bash-completion package and, where it is installed,
# with it (the terminal one through its loader, as it finds the file).
#
# usage: check_bash_completion.sh <completion file> [<bash-completion's bash_completion>]
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <completion file> [<bash-completion's bash_completion>]" >&2
  exit 2
fi
completion=$(realpath "$1")
bash_completion=${2:-/usr/share/bash-completion/bash_completion}

failures=0
fail() {
  echo "completion: FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-completion.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
folder=$work/folder
mkdir -p "$folder/a b" "$folder/-dash" "$folder/plain"
: >"$folder/file.txt"

# The table: the words typed, "|" between them, the last one being completed;
# then what is offered, in any order.
cases() {
  check 'Zentabi|' './-dash|a b|plain'
  check 'Zentabi|-' '--list|--run|--undo|--help|--version|--|./-dash'
  check 'Zentabi|--list|-' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|-z|--|./-dash'
  check 'Zentabi|--list|a' 'a b'
  check 'Zentabi|--list|f' ''
  check 'Zentabi|--list|./-' './-dash'
  check 'Zentabi|--list|-z|-' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|--|./-dash'
  check 'Zentabi|--run|-' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|--no-log|--yes|--|./-dash'
  check 'Zentabi|--run|--yes|--no-log|--' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|--'
  check 'Zentabi|--list|-z|-z|-' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|--|./-dash'
  check 'Zentabi|--undo|' '--give-up|--no-log|--yes'
  check 'Zentabi|--undo|--yes|-' '--give-up|--no-log'
  check 'Zentabi|--undo|--give-up|-' '--no-log|--yes'
  check 'Zentabi|--give-up|-' '--undo'
  check 'Zentabi|--run|--g' ''
  check 'Zentabi|--undo|--|' ''
  # Modifiers before the mode: only the modes that take them.
  check 'Zentabi|-z|--' '--list'
  check 'Zentabi|--yes|-' '--run|--undo|./-dash'
  check 'Zentabi|--yes|' './-dash|a b|plain'
  check 'Zentabi|--no-log|-z|-' ''
  # A folder given: no second one, no --undo.
  check 'Zentabi|--list|plain|' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|-z'
  check 'Zentabi|--list|-|' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|-z'
  check 'Zentabi|plain|--' '--list|--run'
  # After "--" every word is a folder.
  check 'Zentabi|--list|--|-' '-dash'
  check 'Zentabi|--list|--|' '-dash|a b|plain'
  check 'Zentabi|--list|--|plain|' ''
  check 'Zentabi|--|-' '-dash'
  check 'Zentabi|--yes|--|' ''
  # The index style, its word joined by "=" (a word of its own where bash
  # splits at it, and not where it does not) or apart; never a folder.
  check 'Zentabi|--list|--ind' '--index='
  check 'Zentabi|--list|--index|=|' 'char|row|kana'
  check 'Zentabi|--run|--index|=|r' 'row'
  check 'Zentabi|--list|--index=k' '--index=kana'
  check 'Zentabi|--list|--index|' 'char|row|kana'
  check 'Zentabi|--list|--index|row|-' '--copy-then-delete|--exclude|--only|--on-clash=|--plan|-z|--|./-dash'
  check 'Zentabi|--list|--index|=|row|' './-dash|a b|plain'
  check 'Zentabi|--list|--index=row|plain|' '--copy-then-delete|--exclude|--only|--on-clash=|--plan|-z'
  check 'Zentabi|--index|=|kana|--' '--list|--run'
  check 'Zentabi|--undo|--i' ''
  check 'Zentabi|--list|--|--index|' ''
  check 'Zentabi|--help|' ''
  # What to leave out: a pattern after --exclude or --only, never a folder,
  # and either given again; not for --undo.
  check 'Zentabi|--list|--exc' '--exclude'
  check 'Zentabi|--list|--on' '--on-clash=|--only'
  check 'Zentabi|--list|--exclude|' ''
  check 'Zentabi|--run|--only|=|' ''
  check 'Zentabi|--run|--only=a' ''
  check 'Zentabi|--list|--exclude|a*|--only|b*|-' '--copy-then-delete|--index=|--exclude|--only|--on-clash=|--plan|-z|--|./-dash'
  check 'Zentabi|--list|--exclude|=|a*|' './-dash|a b|plain'
  check 'Zentabi|--list|--exclude|plain|' './-dash|a b|plain'
  check 'Zentabi|--exclude|a*|-' '--list|--run|./-dash'
  check 'Zentabi|--undo|--o' ''
  # A choice for every clash, as the index style.
  check 'Zentabi|--run|--on-clash|=|' 'skip|both|replace'
  check 'Zentabi|--run|--on-clash|=|b' 'both'
  check 'Zentabi|--run|--on-clash|' 'skip|both|replace'
  check 'Zentabi|--run|--on-clash=r' '--on-clash=replace'
  check 'Zentabi|--run|--on-clash=skip|--' '--copy-then-delete|--index=|--exclude|--only|--plan|--no-log|--yes|--'
  check 'Zentabi|--on-clash|both|--' '--list|--run'
  # A plan: any file, then the folder.
  check 'Zentabi|--list|--pl' '--plan'
  check 'Zentabi|--list|--plan|f' 'file.txt'
  check 'Zentabi|--run|--plan|=|' '-dash|a b|file.txt|plain'
  check 'Zentabi|--run|--plan|file.txt|' './-dash|a b|plain'
  check 'Zentabi|--run|--plan|file.txt|--p' ''
  check 'Zentabi|--list|a b|>|f' 'file.txt'
  check 'Zentabi|--list|>|out|' './-dash|a b|plain'
}

# check WORDS OFFERED: runs the completion function as bash runs it.
check() {
  local typed=$1 expected=$2 offered
  IFS='|' read -r -a COMP_WORDS <<<"$typed"
  [[ $typed == *'|' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zentabi Zentabi "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
  expected=$(tr '|' '\n' <<<"$expected" | sort | paste -sd '|')
  [ "$offered" = "$expected" ] || fail "$label: '${typed//|/ }' offers '$offered', not '$expected'"
}

cd "$folder" || exit 1
label="without bash-completion"
(
  # shellcheck source=/dev/null
  source "$completion"
  cases
  exit "$failures"
) || failures=$((failures + $?))
if [ -f "$bash_completion" ]; then
  label="with bash-completion"
  (
    # shellcheck source=/dev/null
    source "$bash_completion"
    # shellcheck source=/dev/null
    source "$completion"
    cases
    exit "$failures"
  ) || failures=$((failures + $?))
else
  echo "completion: $bash_completion is not there; checked without bash-completion only"
fi

# typed RC KEYS EXPECTED: KEYS typed into an interactive bash started with RC,
# each line recorded as the arguments the stand-in received.
typed() {
  local rc=$1 keys=$2 expected=$3 got
  rm -f "$work/arguments"
  printf '%b' "$keys" | env -i PATH="$PATH" HOME="$work" TERM=dumb INPUTRC=/dev/null \
    XDG_DATA_HOME="$work/data" ZENTABI_ARGUMENTS="$work/arguments" \
    timeout 30 script -qec "bash --noprofile --rcfile '$rc' -i" /dev/null >"$work/terminal" 2>&1
  got=$(cat "$work/arguments" 2>/dev/null)
  [ "$got" = "$expected" ] || fail "$label: typed '$keys', Zentabi got '$got', not '$expected'"
}
command -v script >/dev/null || fail "script is not installed (bsdutils); no terminal to type on"
# shellcheck disable=SC2016 # expanded by the stand-in, when it runs
stand_in='Zentabi() { printf "<%s>" "$@" >>"$ZENTABI_ARGUMENTS"; echo >>"$ZENTABI_ARGUMENTS"; }'
keys='Zentabi --list a\t\nZentabi --list "a \t\nZentabi --li\tpl\t\nZentabi --run -d\t\n'
keys+='Zentabi --list -- -d\t\nZentabi --und\t--y\t\nZentabi --list --ind\tr\tpl\t\n'
keys+='Zentabi --run --on-cl\tb\tpl\t\nZentabi --list --pl\tfi\tpl\t\nexit\n'
expected='<--list><a b/>
<--list><a b/>
<--list><plain/>
<--run><./-dash/>
<--list><--><-dash/>
<--undo><--yes>
<--list><--index=row><plain/>
<--run><--on-clash=both><plain/>
<--list><--plan><file.txt><plain/>'
label="terminal, without bash-completion"
printf 'PS1="$ "\nsource %q\n%s\n' "$completion" "$stand_in" >"$work/plain.rc"
typed "$work/plain.rc" "$keys" "$expected"
if [ -f "$bash_completion" ]; then
  # Found by bash-completion's loader in the user's completions folder.
  label="terminal, with bash-completion"
  mkdir -p "$work/data/bash-completion/completions"
  cp "$completion" "$work/data/bash-completion/completions/Zentabi"
  printf 'PS1="$ "\nsource %q\n%s\n' "$bash_completion" "$stand_in" >"$work/loader.rc"
  typed "$work/loader.rc" "$keys" "$expected"
fi

[ "$failures" -eq 0 ] || exit 1
echo "completion: PASS"
