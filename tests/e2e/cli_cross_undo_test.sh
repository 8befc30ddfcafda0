#!/usr/bin/env bash
# The window and the command line take back each other's runs: they share
# the journals in $XDG_STATE_HOME/zentabi/runs. In a real X server (Xvfb),
# driven with xdotool:
#   (a) the window is open, with nothing to undo yet, when --run --yes sorts
#       a folder from a terminal; 元に戻す (Alt+U) in that window, はい, and
#       every file is back at its name with its bytes and inode, the index
#       folders the run made gone, the one that was there kept;
#   (b) a run from the window, then --undo --yes from the command line: exit
#       0, the same count in its summary, the folder as before; a second
#       --undo finds nothing, and the window's 元に戻す no longer asks.
#
# usage: cli_cross_undo_test.sh <path to Zentabi> <output folder>
# The output folder receives the program's own output, and
# cli-cross-undo-failure.png when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="cli-cross-undo"
# shellcheck source=cli_lib.sh
. "$here/cli_lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"
runs=$root/state/zentabi/runs
start=$root/start # the working folder of both: the log goes here
mkdir -p "$start" || fail "cannot make $start"

# make_folder FOLDER: a few files of random bytes, ASCII names as xdotool
# types the folder, and R there before any run, holding a file of its own.
names=("7days.mp3" "apple.txt" "Avocado.txt" "beta.txt" "readme.txt" "_temp.dat" "あいう.txt")
indexes=("7" "A" "A" "B" "R" "_T" "あ")
make_folder() {
  local i
  { mkdir -p "$1/R" && printf 'kept in R\n' >"$1/R/keep.txt"; } || fail "cannot fill $1"
  for i in "${!names[@]}"; do
    { printf '%s\n' "${names[$i]}" && head -c $((3000 + i * 997)) /dev/urandom; } >"$1/${names[$i]}" ||
      fail "cannot create ${names[$i]}"
  done
}
sorted() {
  local i
  for i in "${!names[@]}"; do [ -f "$1/${indexes[$i]}/${names[$i]}" ] || return 1; done
}


# (a) A run from the command line, undone from the window opened before it.
src_a=$root/a
make_folder "$src_a"
snapshot "$src_a" inodes >"$root/a.snapshot"
start_xvfb
start_zentabi "$zentabi" "$start"
cli_locale=(LANG="$locale" LC_ALL="$locale")
# The user turns to a terminal, the window losing the focus (to the root
# window: there is no other), and comes back to it after the run.
xdotool windowfocus "$(xdotool search --maxdepth 0 --name '' | head -n 1)" 2>/dev/null
sleep 0.3
cli "$start" --run --yes "$src_a"
[ "$status" -eq 0 ] || fail "--run --yes exited $status: $(cat "$root/err")"
sorted "$src_a" || fail "--run --yes did not sort $src_a"
log "sorted from the command line while the window was open"
undo_from_window
wait_for_names_back "$src_a" "the window's undo"
close_zentabi
same_tree "(a) the window's undo of the command line's run" "$root/a.snapshot" "$src_a" inodes
log "(a) the window took back the command line's run: every file with its bytes and inode"

# (b) A run from the window, undone from the command line.
src_b=$root/b
make_folder "$src_b"
snapshot "$src_b" inodes >"$root/b.snapshot"
start_zentabi "$zentabi" "$start"
type_folder "$src_b/"
start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the window's run showed $notices message boxes; none was expected"
sorted "$src_b" || fail "the window's run did not sort $src_b"
log "sorted from the window; undoing with --undo --yes while it is still open"
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "--undo --yes exited $status: $(cat "$root/err")"
[ "$(tail -n 1 "$root/err")" = "元に戻したファイル：${#names[@]} 件、元に戻せなかったファイル：0 件" ] ||
  fail "the undo's summary is: $(tail -n 1 "$root/err")"
same_tree "(b) the command line's undo of the window's run" "$root/b.snapshot" "$src_b" inodes
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "a second --undo exited $status"
[ "$(cat "$root/err")" = '元に戻せる整理はありません。' ] || fail "a second --undo said: $(cat "$root/err")"
# The window's command finds nothing left either: no question comes.
xdotool windowfocus "$main_window" 2>/dev/null
sleep 0.2
xdotool key alt+u
sleep 1
find_new_box && fail "the window's 元に戻す asked about a run already taken back"
close_zentabi
same_tree "(b) after the window's 元に戻す" "$root/b.snapshot" "$src_b" inodes
log "(b) the command line took back the window's run; nothing left for either"

failed=0
log "PASS in ${SECONDS}s"
