#!/usr/bin/env bash
# End-to-end test of the index style in the real program in a real X server
# (Xvfb), driven with xdotool: start with a folder of Japanese names listed,
# open 設定, reach 「索引」 with Tab and choose 「五十音の行」 with the arrow
# key, confirm with Enter, and let the folder be listed again in that style;
# then Start, and undo from the menu. The files must go into their 五十音
# rows, the journal must say the style, and the undo must bring every file
# back and take the rows' folders away.
#
# usage: index_style_test.sh <path to Zentabi> <output folder>
# The output folder receives index-settings.png (the settings window with the
# row style chosen), index-row.png (the list in the row style), the program's
# own output, and index-failure.png when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="index"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/src      # the folder that is sorted and put back
start=$root/start  # the program's start-up directory: the log goes here
mkdir -p "$src" "$start" || fail "cannot fill $root"

# The dictionary reads 東京 and 重要; kana and Latin need none.
names=("がっこう.txt" "アイウ.txt" "ｻｸﾗ.png" "東京.txt" "【重要】会議.txt" "apple.txt")
rows=("か行" "あ行" "さ行" "た行" "さ行" "A")
for name in "${names[@]}"; do
  printf '%s\n' "$name" >"$src/$name" || fail "cannot create $name"
done
tree_before=$(cd "$src" && find . -mindepth 1 | LC_ALL=C sort)

start_xvfb
start_zentabi "$zentabi" "$start" "$src/"
log "Zentabi started from $start with $locale, $src listed"

open_settings
# From 設定, where the focus starts: ｷｬﾝｾﾙ, then the group's checked button,
# then the next style down.
xdotool windowfocus "$settings" 2>/dev/null
sleep 0.3
for key in Tab Tab Down; do
  xdotool key "$key"
  sleep 0.2
done
import -window root "$out/index-settings.png" || fail "cannot take the screenshot"
log "screenshot in $out/index-settings.png"
xdotool key Return
wait_for 10 "the settings window to close on Enter" settings_closed

# Listed again: the rows' folders are in the list once Start is back.
sleep 1
import -window root "$out/index-row.png" || fail "cannot take the screenshot"
log "screenshot in $out/index-row.png"
xdotool windowfocus "$main_window" 2>/dev/null
sleep 0.2
start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the run showed $notices message boxes; none was expected"
for i in "${!names[@]}"; do
  [ -f "$src/${rows[$i]}/${names[$i]}" ] || fail "the run did not move ${names[$i]} into ${rows[$i]}"
done
journals=("$root/state/zentabi/runs/"*.journal)
journal=${journals[0]}
[ -f "$journal" ] || fail "the run left no journal in $root/state"
sed -n 2p "$journal" | grep -q '^header .* row #' || fail "the journal's header does not say the row style: $(sed -n 2p "$journal")"
log "sorted into the rows; undoing"

undo_from_window
wait_for_names_back "$src" "the undo"
close_zentabi

tree_after=$(cd "$src" && find . -mindepth 1 | LC_ALL=C sort)
if [ "$tree_after" != "$tree_before" ]; then
  diff -u --label before --label after <(echo "$tree_before") <(echo "$tree_after") >&2
  fail "the folder after the undo is not as it was before the run (- before, + after)"
fi

failed=0
log "PASS in ${SECONDS}s"
