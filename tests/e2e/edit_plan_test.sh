#!/usr/bin/env bash
# End-to-end test of the plan changed in the list, in the real program in a
# real X server (Xvfb), with the keyboard alone: start with a folder listed,
# reach the list with Tab, type a row's index folder with F2 (a name with a
# "/" first, refused with a message box, the cell keeping its folder), choose
# 「置き換える」 for a clash with F4 and the arrow keys, so that the start
# question asks with いいえ as its default and Enter starts nothing; then
# choose 「移動しない」 again, start, and let the run go. The typed folder
# must be where its file went and the log's folder for it; the refused row
# must go where the scan named; the clash stays where it was.
#
# usage: edit_plan_test.sh <path to Zentabi> <output folder>
# The output folder receives edit-list.png (the list with the typed folder
# and the clash column), the program's own output, and edit-failure.png
# when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="edit"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/src      # the folder that is sorted
start=$root/start  # the program's start-up directory: the log goes here
mkdir -p "$src/M" "$start" || fail "cannot fill $root"
for name in apple.txt mango.txt zebra.txt; do
  printf '%s\n' "$name" >"$src/$name" || fail "cannot create $name"
done
printf 'there before\n' >"$src/M/mango.txt"  # mango.txt clashes in M

start_xvfb
start_zentabi "$zentabi" "$start" "$src/"
log "Zentabi started from $start with $locale, $src listed"

# key KEY...: one key at a time, as a user presses them.
key() {
  local each
  for each in "$@"; do
    xdotool key "$each"
    sleep 0.2
  done
}
# Back in the list after a box the main window owned.
refocus() {
  xdotool windowfocus "$main_window" 2>/dev/null
  sleep 0.3
}

focus_file_list
# apple.txt, the first row: a path is refused in words on the spot.
key F2
xdotool type --delay 30 "x/y"
key Return
wait_for 10 "the refusal of a folder name with a /" find_new_box
log "the name with a / was refused; pressing OK"
answer_box
sleep 0.3
refocus

# zebra.txt, the last row, goes into a folder typed for it.
key End F2
xdotool type --delay 30 "Animals"
key Return
sleep 0.3
if find_new_box; then fail "the folder Animals was refused"; fi

# mango.txt, between them: its clash is to replace the file there.
key Up F4
key Down Down Return
sleep 0.5
import -window root "$out/edit-list.png" || fail "cannot take the screenshot"
log "screenshot in $out/edit-list.png"

# A file would be replaced: the question's default is いいえ, and Enter takes it.
key Return
wait_for 10 "the start question" find_new_box
log "start question shown; pressing Enter, its default"
answer_box
sleep 1
[ -z "$(windows_titled 'ﾌｧｲﾙの移動')" ] || fail "Enter on the question started the run: its default was not いいえ"
for name in apple.txt mango.txt zebra.txt; do
  [ -f "$src/$name" ] || fail "$name moved though the run was not started"
done
[ ! -d "$src/Animals" ] || fail "the folder Animals was made though the run was not started"

# The clash is left where it is again (up twice, from 「置き換える」), and the run goes.
refocus
key F4
key Up Up Return
sleep 0.3
start_run
wait_run_end 60
# mango.txt is not moved, and a direct move says so once at the end.
[ "$notices" -eq 1 ] || fail "the run showed $notices message boxes; the one failure notice was expected"

[ -f "$src/Animals/zebra.txt" ] || fail "zebra.txt is not in the folder typed for it: $(cd "$src" && find . | LC_ALL=C sort | tr '\n' ' ')"
[ ! -e "$src/Z" ] || fail "the folder the scan named for zebra.txt was made"
[ -f "$src/A/apple.txt" ] || fail "apple.txt did not go where the scan named: its refused folder stuck"
[ -f "$src/mango.txt" ] || fail "mango.txt did not stay where it was"
[ "$(cat "$src/M/mango.txt")" = "there before" ] || fail "the file mango.txt clashed with was changed"
grep -q "zebra.txt.*Animals" "$start/Zentabi.log" || fail "the log does not name Animals for zebra.txt: $(cat "$start/Zentabi.log")"
close_zentabi

failed=0
log "PASS in ${SECONDS}s"
