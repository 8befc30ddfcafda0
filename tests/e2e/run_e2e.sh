#!/usr/bin/env bash
# End-to-end test of the real program in a real X server (Xvfb), driven with
# xdotool as a user would: type a folder into the folder box, Start, Yes, let
# the run finish, dismiss the failure notice, close the window. Then the files'
# places, their bytes, the run log's bytes and the shell's open request (caught
# by a stand-in xdg-open first on PATH) are checked on disk.
#
# usage: run_e2e.sh <path to Zentabi> <output folder>
# The output folder receives e2e-finished.png (the finished main window), the
# program's own output, and e2e-failure.png when the test fails.
# No window manager is needed. Every wait is bounded; the whole test takes a
# few seconds and gives up well within two minutes.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <path to Zentabi> <output folder>" >&2
  exit 2
fi
zentabi=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
out=$2

root=""
xvfb_pid=""
app_pid=""
display=""
failed=1

log() { echo "e2e: $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  exit 1
}

cleanup() {
  if [ "$failed" -ne 0 ] && [ -n "$display" ]; then
    DISPLAY=$display import -window root "$out/e2e-failure.png" >/dev/null 2>&1 &&
      echo "e2e: the screen at the failure is in $out/e2e-failure.png" >&2
  fi
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  [ -n "$root" ] && rm -rf "$root"
}
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM HUP

[ -x "$zentabi" ] || fail "no program at $1"
for tool in Xvfb xdotool import cmp realpath; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
mkdir -p "$out" || fail "cannot create $out"
out=$(realpath "$out")
rm -f "$out/e2e-finished.png" "$out/e2e-failure.png" "$out/e2e-zentabi.log"

# Give up on everything well within two minutes.
deadline=$((SECONDS + 100))

# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s.
wait_for() {
  local limit=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    if [ "$SECONDS" -ge "$limit" ] || [ "$SECONDS" -ge "$deadline" ]; then
      fail "timed out waiting for $what"
    fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      fail "Zentabi ended while waiting for $what; its output is in $out/e2e-zentabi.log"
    fi
    sleep 0.1
  done
}

# The folder is typed into the window, so its path is kept to characters that
# any keyboard map types as they are.
tmp=${TMPDIR:-/tmp}
[[ "$tmp" =~ ^[A-Za-z0-9/._-]+$ ]] || tmp=/tmp
root=$(mktemp -d "$tmp/zentabi-e2e.XXXXXX") || fail "cannot create a temporary folder"
root=$(realpath "$root")
[[ "$root" =~ ^[A-Za-z0-9/._-]+$ ]] || fail "temporary folder $root has characters xdotool may not type"
src=$root/src        # the folder that is sorted
start=$root/start    # the program's start-up directory: the log goes here
expect=$root/expect  # reference copies of the files' bytes
bin=$root/bin        # the stand-in xdg-open
mkdir -p "$src" "$start" "$expect" "$bin" "$root/runtime" "$root/config" "$root/cache" || fail "cannot fill $root"
chmod 700 "$root/runtime"

# The files, in the order the scan lists them (bytes compared with ASCII
# letters folded to capitals), with the index folder each goes into and how
# its move ends. beta.txt clashes with a file of that name already in B: the
# direct move never overwrites, so it stays where it is and its row fails.
names=("(1)memo.txt" "7days.mp3" "apple.txt" "Avocado.txt" "beta.txt" "readme.txt" "_temp.dat"
  "あいう.txt" "漢字メモ.txt" "ａｂｃ.txt" "ｱｲｳ.txt")
indexes=("(1" "7" "A" "A" "B" "R" "_T" "あ" "漢" "Ａ" "ｱｲ")
outcomes=(moved moved moved moved clash moved moved moved moved moved moved)

for i in "${!names[@]}"; do
  # Bytes a text-mode copy would change, then enough random ones to fill
  # several write calls.
  { printf '%s\0\r\n\377\n' "${names[$i]}" && head -c $((40000 + i * 997)) /dev/urandom; } >"$expect/$i" ||
    fail "cannot write reference bytes"
  cp "$expect/$i" "$src/${names[$i]}" || fail "cannot create ${names[$i]}"
done
mkdir "$src/B" || fail "cannot create B"
printf 'older beta, never to be overwritten\n' >"$src/B/beta.txt" || fail "cannot create B/beta.txt"
cp "$src/B/beta.txt" "$expect/old-beta"

# Records each request as one line per argument, after a line with the count.
opened=$root/xdg-open-calls
cat >"$bin/xdg-open" <<EOF
#!/bin/sh
{ printf 'call %s\n' "\$#"; printf '%s\n' "\$@"; } >>'$opened'
EOF
chmod 755 "$bin/xdg-open"

# Xvfb picks a free display itself and writes its number once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$root/display" \
  >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
display_written() { grep -q '^[0-9][0-9]*$' "$root/display" 2>/dev/null || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_for 15 "Xvfb to start" display_written
kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$root/xvfb.log")"
display=:$(head -n 1 "$root/display")
export DISPLAY=$display
unset XAUTHORITY WAYLAND_DISPLAY
log "Xvfb on $DISPLAY"

locale=C.UTF-8
if locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then locale=ja_JP.UTF-8; fi

(cd "$start" && exec env -u LANGUAGE -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS \
  LANG="$locale" LC_ALL="$locale" PATH="$bin:$PATH" QT_QPA_PLATFORM=xcb \
  XDG_RUNTIME_DIR="$root/runtime" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
  LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp" \
  "$zentabi") >"$out/e2e-zentabi.log" 2>&1 &
app_pid=$!
log "Zentabi started from $start with $locale"

# Visible top-level windows whose title is exactly TITLE.
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
main_window=""
find_main_window() {
  main_window=$(windows_titled Zentabi | head -n 1)
  [ -n "$main_window" ]
}
wait_for 20 "the main window" find_main_window

# A message box is titled Zentabi like the main window; one not seen before.
handled_boxes=" $main_window "
box=""
find_new_box() {
  local w
  box=""
  for w in $(windows_titled Zentabi); do
    case "$handled_boxes" in *" $w "*) ;; *) box=$w ;; esac
  done
  [ -n "$box" ]
}
# Presses a box's default button with Enter, once per box.
answer_box() {
  handled_boxes+="$box "
  xdotool windowfocus "$box" 2>/dev/null
  sleep 0.2
  xdotool key Return
}

# Without a window manager nothing gives the folder box the focus, so click
# into it as a user would. It lies under the menu bar (about 18 pixels), 13 of
# the window's 215 dialog units down, in the left part of the window.
eval "$(xdotool getwindowgeometry --shell "$main_window")"
menu_bar=18
edit_x=$((X + WIDTH * 3 / 10))
edit_y=$((Y + menu_bar + (HEIGHT - menu_bar) * 13 / 215))
xdotool mousemove --sync "$edit_x" "$edit_y" click 1
sleep 0.3
xdotool type --delay 15 "$src/"
sleep 0.3
xdotool key Return # Start is the default button
wait_for 10 "the confirmation box after Start (did the folder reach the folder box?)" find_new_box
log "confirmation box shown; answering はい"
answer_box

# The run: it ends with one failure notice (beta.txt's clash), then the log is
# handed to the shell and the progress window closes.
notices=0
run_finished() {
  if find_new_box; then
    notices=$((notices + 1))
    # The worker waits on its box, so the progress window must still be up.
    [ -n "$(windows_titled 'ﾌｧｲﾙの移動')" ] || fail "a message box came without the progress window behind it"
    log "message box $notices during the run; pressing OK"
    answer_box
    return 1
  fi
  [ -s "$opened" ] || return 1
  # Only the main window is left.
  [ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -cvx "$main_window")" -eq 0 ]
}
wait_for 60 "the run to finish (the log handed to xdg-open and the progress window closed)" run_finished
[ "$notices" -eq 1 ] || fail "expected one message box during the run (the failure notice), saw $notices"

sleep 0.5 # let the main window repaint its Result cells
import -window root "$out/e2e-finished.png" || fail "cannot take the screenshot"
log "screenshot in $out/e2e-finished.png"

# Escape ends the main window and with it the process.
xdotool windowfocus "$main_window" 2>/dev/null
sleep 0.2
xdotool key Escape
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
limit=$((SECONDS + 10))
until app_ended; do
  [ "$SECONDS" -ge "$limit" ] && fail "Escape did not close the main window"
  sleep 0.1
done
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "Zentabi exited with status $status; its output is in $out/e2e-zentabi.log"

# Files: each moved one in its index folder with its bytes unchanged, the
# clashing one still at the source and the file it clashed with untouched.
expected_tree=()
for i in "${!names[@]}"; do
  name=${names[$i]} index=${indexes[$i]}
  if [ "${outcomes[$i]}" = moved ]; then
    [ -e "$src/$name" ] && fail "$name is still in the source folder"
    [ -f "$src/$index/$name" ] || fail "$name is not in its index folder $index"
    cmp -s "$expect/$i" "$src/$index/$name" || fail "$index/$name differs from the file that was moved"
    expected_tree+=("$index" "$index/$name")
  else
    cmp -s "$expect/$i" "$src/$name" || fail "$name, whose move had to fail, is not at the source unchanged"
    cmp -s "$expect/old-beta" "$src/$index/$name" || fail "$index/$name was changed by the clashing move"
    expected_tree+=("$name" "$index" "$index/$name")
  fi
done
actual_tree=$(cd "$src" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
wanted_tree=$(printf '%s\n' "${expected_tree[@]}" | LC_ALL=C sort -u)
if [ "$actual_tree" != "$wanted_tree" ]; then
  diff -u --label expected --label found <(echo "$wanted_tree") <(echo "$actual_tree") >&2
  fail "the source folder does not hold exactly the expected files and folders (- expected, + found)"
fi

# The log, byte for byte: the folder text as typed, then one line per file in
# the scan's order; the clash is logged as a failed move.
ideographic_space=$'\xe3\x80\x80'
{
  printf '%s\r\n' "$src/"
  for i in "${!names[@]}"; do
    if [ "${outcomes[$i]}" = moved ]; then outcome="ファイルの移動に成功しました。"; else outcome="ファイルの移動に失敗しました。"; fi
    printf 'ファイル名%s%s\t作成したフォルダ名%s%s\t%s\r\n' "$ideographic_space" "${names[$i]}" \
      "$ideographic_space" "${indexes[$i]}" "$outcome"
  done
} >"$root/expected.log"
[ -f "$start/Zentabi.log" ] || fail "no Zentabi.log in the start-up directory $start"
if ! cmp -s "$root/expected.log" "$start/Zentabi.log"; then
  shown() { sed -e 's/\t/\\t/g' -e 's/\r$/\\r/' "$1"; }
  diff -u --label expected --label found <(shown "$root/expected.log") <(shown "$start/Zentabi.log") >&2
  fail "Zentabi.log differs from the expected bytes (- expected, + found)"
fi
[ "$(ls -A "$start")" = Zentabi.log ] || fail "the start-up directory holds more than the log: $(ls -A "$start")"

# The shell's open request: one call, with the log's file URL.
printf 'call 1\nfile://%s/Zentabi.log\n' "$start" >"$root/expected-open"
if ! cmp -s "$root/expected-open" "$opened"; then
  diff -u --label expected --label found "$root/expected-open" "$opened" >&2
  fail "xdg-open was not called once with the log's file URL (- expected, + found)"
fi

failed=0
log "PASS in ${SECONDS}s"
