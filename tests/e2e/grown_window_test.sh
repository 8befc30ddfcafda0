#!/usr/bin/env bash
# End-to-end test of a main window the user has made larger, in a real X
# server (Xvfb): the window is sized as a window manager sizes it at the
# user's drag (there is none here, so xdotool does it), and the list, the
# buttons and the count follow the window's edges. The run is then started
# from the keyboard alone (Enter, はい by Alt+Y) and sorts the folder; the
# window keeps its size throughout. Last, a click where 終了 now stands, at
# the grown window's bottom right, ends the program. A second start opens at
# the design's size again.
#
# usage: grown_window_test.sh <path to Zentabi> <output folder>
# The output folder receives grown-window.png (the grown window listing the
# folder), the program's own output, and grown-window-failure.png when the
# test fails.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="grown-window"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"

src=$root/many # named on the command line; never typed
mkdir -p "$src" || fail "cannot fill $root"
for i in $(seq 1 60); do printf 'x\n' >"$src/file$i.txt" || fail "cannot create file$i.txt"; done

start_xvfb
start_zentabi "$zentabi" "$root" "$src"
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  echo "${WIDTH}x$HEIGHT"
}
design=$(geometry)
[ "$design" = "432x367" ] || fail "the main window opened at $design, not the design's 432x367"

xdotool windowmove "$main_window" 0 0 windowsize "$main_window" 900 700
grown() { [ "$(geometry)" = "900x700" ]; }
wait_for 10 "the window to take 900x700" grown
sleep 0.5 # let the list paint
import -window root "$out/grown-window.png" || fail "cannot take the screenshot"
log "screenshot in $out/grown-window.png"

# Enter presses Start, the default button, wherever it now stands.
xdotool windowfocus "$main_window" 2>/dev/null
sleep 0.2
start_run
wait_run_end 60
[ "$notices" -eq 0 ] || fail "the run showed $notices message boxes; none was expected"
for i in $(seq 1 60); do [ -f "$src/F/file$i.txt" ] || fail "the run did not move file$i.txt into F"; done
[ "$(geometry)" = "900x700" ] || fail "the window came back as $(geometry) after the run"

# 終了 keeps 7 dialog units (12 pixels) to the right edge and as many to the
# bottom, 50 by 14 units (88 by 23 pixels): its middle lies 56 and 23 pixels in.
click_at $((900 - 56)) $((700 - 23))
wait_for 10 "a click on 終了 at the grown window's corner to end the program" app_ended
wait "$app_pid"
app_pid=""

start_zentabi "$zentabi" "$root"
[ "$(geometry)" = "$design" ] || fail "the next start opened at $(geometry), not $design"
close_zentabi

failed=0
log "PASS in ${SECONDS}s"
