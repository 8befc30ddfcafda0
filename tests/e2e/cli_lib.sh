# shellcheck shell=bash
# The sourcing test sets e2e_name, then zentabi and out (e2e_arguments), and
# reads what is set here.
# shellcheck disable=SC2154,SC2034
# Shared helpers of the end-to-end tests of the command line (--list, --run,
# --undo), on top of lib.sh. Sourced after setting e2e_name, as lib.sh is;
# gives root (a fresh temporary folder, removed at exit), and:
#   cli DIR ARG...         the program from DIR, no display, stdin not a terminal
#   on_terminal INPUT DIR ARG...    the same on a pseudo-terminal, INPUT typed
#   asking NAME DIR ARG... / answer NAME INPUT    the same, INPUT typed later
#   snapshot DIR [inodes]  every entry below DIR and every file's checksum
#   hold PATH / let_go     a flock on PATH, as another Zentabi takes it
# Journals and trash go to $root/state and $root/data, as start_zentabi's do,
# so that the window and the command line see each other's runs.

# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Bytes are bytes: names are compared, sorted and printed as the kernel has them.
export LC_ALL=C
cli_locale=(LANG=C.UTF-8 LC_ALL=C.UTF-8)

# cli_setup: like e2e_setup, without an X server to need.
cli_setup() {
  trap e2e_cleanup EXIT
  trap 'fail "interrupted"' INT TERM HUP PIPE
  local tool
  [ -x "$zentabi" ] || fail "no program at $zentabi"
  for tool in "$@" sha256sum find sort xargs cmp realpath flock; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  mkdir -p "$out" || fail "cannot create $out"
  root=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-$e2e_name.XXXXXX") || fail "cannot create a temporary folder"
  root=$(realpath "$root")
  mkdir -p "$root/home" || fail "cannot fill $root"
  runs=$root/state/zentabi/runs
}

cli_environment() {
  local here
  here=$(dirname "${BASH_SOURCE[0]}")
  # xcb with no display: a Qt application made by mistake could not start.
  cli_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u XAUTHORITY -u DBUS_SESSION_BUS_ADDRESS
    QT_QPA_PLATFORM=xcb "${cli_locale[@]}" HOME="$root/home" XDG_STATE_HOME="$root/state" XDG_DATA_HOME="$root/data"
    XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(realpath "$here/../lsan.supp")")
}

# cli DIR ARG...: sets status; standard output in $root/out, error in $root/err.
cli() {
  cli_environment
  (cd "$1" && exec "${cli_env[@]}" "$zentabi" "${@:2}") </dev/null >"$root/out" 2>"$root/err" 9<&-
  status=$?
}

# cli_background DIR ARG...: sets cli_pid; its output goes to $root/run.out
# and run.err. Started from a script, a background job would have SIGINT
# ignored, which the program then keeps.
cli_background() {
  cli_environment
  (cd "$1" && exec env --default-signal=INT,TERM,HUP "${cli_env[@]}" "$zentabi" "${@:2}") \
    </dev/null >"$root/run.out" 2>"$root/run.err" 9<&- &
  cli_pid=$!
}

# on_terminal INPUT DIR ARG...: INPUT (printf %b; \004 is Ctrl+D) typed
# ahead on a terminal of the program's own; everything the terminal showed
# is in $root/terminal, the exit status in status. util-linux script, else
# Python's pty.
on_terminal() {
  local input=$1 dir=$2 command
  shift 2
  cli_environment
  if command -v script >/dev/null; then
    command=$(printf '%q ' "${cli_env[@]}" "$zentabi" "$@")
    (cd "$dir" && printf '%b' "$input" | SHELL=/bin/bash script -q -e -c "$command" /dev/null) \
      >"$root/terminal" 2>&1 9<&-
  else
    (cd "$dir" && printf '%b' "$input" | python3 -c '
import os, pty, sys
sys.exit(os.waitstatus_to_exitcode(pty.spawn(sys.argv[1:])))' "${cli_env[@]}" "$zentabi" "$@") >"$root/terminal" 2>&1 9<&-
  fi
  status=$?
}

# asking NAME DIR ARG...: the program on a terminal of its own in the
# background, waiting for what answer NAME types; the terminal shows in
# $root/NAME.terminal. answer NAME INPUT (printf %b) types it and sets status
# once the program has ended.
asking() {
  local name=$1 dir=$2 command
  shift 2
  cli_environment
  mkfifo "$root/$name.input" || fail "cannot make $root/$name.input"
  command=$(printf '%q ' "${cli_env[@]}" "$zentabi" "$@")
  # Read and write: an open for reading alone would wait for the answer.
  (cd "$dir" && SHELL=/bin/bash exec script -q -e -c "$command" /dev/null <>"$root/$name.input") \
    >"$root/$name.terminal" 2>&1 9<&- &
  eval "asking_$name=\$!"
}
answer() {
  local pid
  eval "pid=\$asking_$1"
  printf '%b' "$2" >"$root/$1.input"
  wait "$pid"
  status=$?
}

# snapshot DIR [inodes]: type, (inode,) path of every entry below DIR, then
# every file's checksum, NUL-separated: names may hold newlines.
snapshot() {
  local format='%y %P\0'
  [ "${2:-}" = inodes ] && format='%y %i %P\0'
  (cd "$1" && find . -mindepth 1 -printf "$format" | sort -z &&
    find . -type f -print0 | sort -z | xargs -0r sha256sum -z) || fail "cannot take a snapshot of $1"
}

# same_tree WHAT BEFORE_FILE DIR [inodes]: DIR as BEFORE_FILE had it.
same_tree() {
  snapshot "$3" "${4:-}" >"$root/now.snapshot"
  if ! cmp -s "$2" "$root/now.snapshot"; then
    diff -u --label before --label now <(tr '\0' '\n' <"$2") <(tr '\0' '\n' <"$root/now.snapshot") >&2
    fail "$1: $3 is not as it was (- before, + now)"
  fi
}

journal_count() { find "$runs" -maxdepth 1 -name '*.journal' 2>/dev/null | wc -l; }

# The claim another Zentabi takes on a folder or a journal: flock on an open
# descriptor of it, here fd 9, which the program started by cli does not get.
hold() {
  exec 9<"$1" || fail "cannot open $1"
  flock -xn 9 || fail "cannot lock $1"
}
let_go() { exec 9<&-; }

# to_cp932 TEXT: TEXT as the program writes it under a Shift-JIS locale.
to_cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
