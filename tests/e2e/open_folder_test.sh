#!/usr/bin/env bash
# End-to-end test of the command line's folder in the real program in a real
# X server (Xvfb): Zentabi is started with a folder relative to its working
# folder, as a file manager's "Open with" starts it. Without anything typed
# the list is filled, so Start is enabled: Enter and はい sort the folder, and
# the log lands in the working folder, not in the folder sorted. Before that,
# F1 hands the help page to the desktop: the one beside the program (a build
# tree), else the installed one.
#
# usage: open_folder_test.sh <path to Zentabi> <output folder>
# The output folder receives open-folder.png (the window as it opened), the
# program's own output, and open-folder-failure.png when the test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="open-folder"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/写真      # the folder named on the command line; never typed
start=$root/start   # the working folder: the log goes here
mkdir -p "$src/R" "$start" || fail "cannot fill $root"
names=("7days.mp3" "apple.txt" "あいう.txt" "readme.txt")
indexes=("7" "A" "あ" "R")
for name in "${names[@]}"; do printf '%s\n' "$name" >"$src/$name" || fail "cannot create $name"; done

# The program with its argument, as the desktop entry's Exec line runs it.
cat >"$bin/zentabi-with-folder" <<EOF
#!/bin/sh
exec '$zentabi' ../写真
EOF
chmod 755 "$bin/zentabi-with-folder"

start_xvfb
start_zentabi "$bin/zentabi-with-folder" "$start"
log "Zentabi started from $start with ../写真"
sleep 0.5 # let the list paint
import -window root "$out/open-folder.png" || fail "cannot take the screenshot"
log "screenshot in $out/open-folder.png"

# Nothing is typed: a click into the folder box gives the window the focus,
# and Enter presses Start, which only a filled list enables.
eval "$(xdotool getwindowgeometry --shell "$main_window")"
click_at $((X + WIDTH * 3 / 10)) $((Y + menu_bar + (HEIGHT - menu_bar) * 13 / 215))
sleep 0.3

dir=$(dirname "$zentabi")
help=$dir/Zentabi.html
[ -f "$help" ] || help=$(realpath -m "$dir/../share/doc/zentabi/Zentabi.html")
xdotool key F1
help_opened() { [ "$(open_calls)" -ge 1 ]; }
wait_for 10 "F1 to hand the help page to xdg-open" help_opened
[ "$(sed -n 2p "$opened")" = "file://$help" ] || fail "F1 opened $(sed -n 2p "$opened"), not $help"
log "F1 opened $help"

start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the run showed $notices message boxes; none was expected"
close_zentabi

for i in "${!names[@]}"; do
  [ -f "$src/${indexes[$i]}/${names[$i]}" ] || fail "the run did not move ${names[$i]} into ${indexes[$i]}"
done
[ -f "$start/Zentabi.log" ] || fail "no log in the working folder $start"
[ ! -e "$src/Zentabi.log" ] || fail "the log went into the folder sorted"
[ "$(head -n 1 "$start/Zentabi.log" | tr -d '\r')" = "$src/" ] ||
  fail "the log's header is not the folder made absolute: $(head -n 1 "$start/Zentabi.log")"

failed=0
log "PASS in ${SECONDS}s"
