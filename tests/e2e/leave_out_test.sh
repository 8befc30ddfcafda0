#!/usr/bin/env bash
# End-to-end test of leaving rows out in the real program in a real X server
# (Xvfb), with the keyboard alone: Zentabi is started with the folder listed,
# Tab reaches the list, Ctrl+A and Space clear every box (Enter then starts
# nothing), the list's menu by Shift+F10 checks them all again and clears the
# hidden file, End and Space clear the last row, and Enter and はい run. The
# two rows left out must stay where they were with no index folder made for
# them, the others be sorted, the log tell only those, and the undo take back
# exactly those.
#
# usage: leave_out_test.sh <path to Zentabi> <output folder>
# The output folder receives leave-out.png (the list before Start), the
# program's own output, and leave-out-failure.png when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="leave-out"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/src      # the folder named on the command line; never typed
start=$root/start  # the working folder: the log goes here
mkdir -p "$src" "$start" || fail "cannot fill $root"
names=(".hidden" "apple.txt" "beta.txt" "cherry.txt" "delta.txt")
for name in "${names[@]}"; do printf '%s\n' "$name" >"$src/$name" || fail "cannot create $name"; done

cat >"$bin/zentabi-with-folder" <<EOF
#!/bin/sh
exec '$zentabi' '$src'
EOF
chmod 755 "$bin/zentabi-with-folder"

start_xvfb
start_zentabi "$bin/zentabi-with-folder" "$start"
log "Zentabi started with $src listed"
sleep 0.5 # let the list fill
xdotool windowfocus "$main_window" 2>/dev/null
sleep 0.2
# The first enabled tab stop has the focus (終了, Start being off at first):
# the folder box, 選択, then the list.
xdotool key Tab Tab Tab
sleep 0.2
xdotool key ctrl+a space
sleep 0.2
# Nothing is checked: Enter starts nothing.
xdotool key Return
sleep 0.5
if find_new_box; then fail "Enter opened a box with every row left out"; fi
# The list's menu by the keyboard: すべて選択 (A), then 隠しファイルを除外 (H).
list_menu() {
  xdotool key shift+F10
  sleep 0.4
  xdotool key "$1"
  sleep 0.3
}
list_menu a
list_menu h
xdotool key End space
sleep 0.3
import -window root "$out/leave-out.png" || fail "cannot take the screenshot"
log "screenshot in $out/leave-out.png"

start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the run showed $notices message boxes; none was expected"

# The rows are in name order: the last is delta.txt.
for name in .hidden delta.txt; do
  [ -f "$src/$name" ] || fail "$name was left out, yet it moved"
done
[ ! -e "$src/D" ] || fail "an index folder was made for delta.txt, which was left out"
for name in apple.txt beta.txt cherry.txt; do
  index=$(printf '%s' "${name:0:1}" | tr '[:lower:]' '[:upper:]')
  [ -f "$src/$index/$name" ] || fail "$name did not move into $index"
done
moved=$(grep -c 'ファイルの移動に成功しました。' "$start/Zentabi.log")
[ "$moved" -eq 3 ] || fail "the log tells $moved files moved, not 3"
if grep -q 'delta.txt' "$start/Zentabi.log"; then fail "the log tells of delta.txt, which was left out"; fi
close_zentabi

start_zentabi "$zentabi" "$start"
names=(apple.txt beta.txt cherry.txt)
undo_from_window
wait_for_names_back "$src" "the undo"
close_zentabi
after=$(cd "$src" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$after" = "./.hidden ./apple.txt ./beta.txt ./cherry.txt ./delta.txt " ] ||
  fail "after the undo the folder holds: $after"

failed=0
log "PASS in ${SECONDS}s"
