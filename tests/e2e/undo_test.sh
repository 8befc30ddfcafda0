#!/usr/bin/env bash
# End-to-end test of undo in the real program in a real X server (Xvfb),
# driven with xdotool: sort a folder through the window, quit, start the
# program again, choose 元に戻す with Alt+U, answer はい, and let the undo run
# behind the progress window. Then every file must be back at its name with
# its bytes and its inode, the index folders the run created gone, and the one
# that was there before kept with what it held.
#
# usage: undo_test.sh <path to Zentabi> <output folder>
# The output folder receives undo-menu.png (the main window of the second
# start, the command enabled), undo-finished.png (the list after the undo),
# the program's own output, and undo-failure.png when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="undo"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/src        # the folder that is sorted and put back
start=$root/start    # the program's start-up directory: the log goes here
expect=$root/expect  # reference copies of the files' bytes
mkdir -p "$src" "$start" "$expect" || fail "cannot fill $root"

# ASCII names, as xdotool types the folder; R is there before the run.
names=("7days.mp3" "apple.txt" "Avocado.txt" "beta.txt" "readme.txt" "_temp.dat")
indexes=("7" "A" "A" "B" "R" "_T")
mkdir "$src/R" || fail "cannot create R"
printf 'kept in R\n' >"$src/R/keep.txt" || fail "cannot create R/keep.txt"
inodes=()
for i in "${!names[@]}"; do
  { printf '%s\n' "${names[$i]}" && head -c $((3000 + i * 997)) /dev/urandom; } >"$expect/$i" ||
    fail "cannot write reference bytes"
  cp "$expect/$i" "$src/${names[$i]}" || fail "cannot create ${names[$i]}"
  inodes+=("$(stat -c %i "$src/${names[$i]}")")
done
tree_before=$(cd "$src" && find . -mindepth 1 | LC_ALL=C sort)

start_xvfb
start_zentabi "$zentabi" "$start"
log "Zentabi started from $start with $locale"
type_folder "$src/"
start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the run showed $notices message boxes; none was expected"
close_zentabi
for i in "${!names[@]}"; do
  [ -f "$src/${indexes[$i]}/${names[$i]}" ] || fail "the run did not move ${names[$i]} into ${indexes[$i]}"
done
[ -n "$(ls -A "$root/state/zentabi/runs" 2>/dev/null)" ] || fail "the run left no journal in $root/state"
log "sorted; starting Zentabi again"

start_zentabi "$zentabi" "$start"
sleep 0.5 # let the menu bar paint
import -window root "$out/undo-menu.png" || fail "cannot take the screenshot"
log "screenshot in $out/undo-menu.png"

undo_from_window

wait_for_names_back "$src" "the undo"

sleep 0.5 # let the main window repaint its Result cells
import -window root "$out/undo-finished.png" || fail "cannot take the screenshot"
log "screenshot in $out/undo-finished.png"
close_zentabi

for i in "${!names[@]}"; do
  name=${names[$i]}
  cmp -s "$expect/$i" "$src/$name" || fail "$name is not back at its name with its bytes"
  [ "$(stat -c %i "$src/$name")" = "${inodes[$i]}" ] || fail "$name came back as another file (inode)"
done
tree_after=$(cd "$src" && find . -mindepth 1 | LC_ALL=C sort)
if [ "$tree_after" != "$tree_before" ]; then
  diff -u --label before --label after <(echo "$tree_before") <(echo "$tree_after") >&2
  fail "the folder after the undo is not as it was before the run (- before, + after)"
fi
[ "$(cat "$src/R/keep.txt")" = "kept in R" ] || fail "R/keep.txt was changed"
# The undo's rows reach the log, one per file.
put_back=$(grep -c 'ファイルを元の場所に戻しました。' "$start/Zentabi.log")
[ "$put_back" -eq "${#names[@]}" ] || fail "the log tells $put_back files put back, not ${#names[@]}"

failed=0
log "PASS in ${SECONDS}s"
