# shellcheck shell=bash
# Shared helpers of the end-to-end tests: an Xvfb server with no window
# manager, the real program started in it with a stand-in xdg-open first on
# PATH, and xdotool to find its windows and drive them as a user would.
# Sourced by the tests beside it, which set e2e_name (the prefix of messages
# and of the files left in the output folder) before sourcing, then call
# e2e_arguments "$@" for zentabi (the program) and out (the output folder,
# created here); they get: root (a fresh temporary folder, removed at exit), bin (holding the
# stand-in xdg-open, whose calls go to $opened), display, app_pid, and the
# functions below. Every wait is bounded by its own limit and by $deadline.

root=""
xvfb_pid=""
app_pid=""
display=""
failed=1
deadline=$((SECONDS + 100))

# Every test takes the same two arguments: the program and the output folder.
e2e_arguments() {
  if [ $# -ne 2 ]; then
    echo "usage: $0 <path to Zentabi> <output folder>" >&2
    exit 2
  fi
  # shellcheck disable=SC2034 # the sourcing test reads it
  zentabi=$(realpath "$1")
  out=$2
}

log() { echo "$e2e_name: $*"; }
fail() {
  echo "$e2e_name: FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  if [ "$failed" -ne 0 ] && [ -n "$display" ]; then
    DISPLAY=$display import -window root "$out/$e2e_name-failure.png" >/dev/null 2>&1 &&
      echo "$e2e_name: the screen at the failure is in $out/$e2e_name-failure.png" >&2
  fi
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    # A test may have stopped it; a stopped process keeps a plain kill pending.
    kill -CONT "$app_pid" 2>/dev/null
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  [ -n "$root" ] && rm -rf "$root"
}

# e2e_setup ZENTABI: checks the tools, makes $root and the output folder and
# installs the exit traps. The folder is typed into the window, so its path is
# kept to characters that any keyboard map types as they are.
e2e_setup() {
  trap e2e_cleanup EXIT
  trap 'fail "interrupted"' INT TERM HUP PIPE
  local tool tmp
  [ -x "$1" ] || fail "no program at $1"
  for tool in Xvfb xdotool import cmp realpath; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
  done
  mkdir -p "$out" || fail "cannot create $out"
  out=$(realpath "$out")
  rm -f "$out/$e2e_name-failure.png" "$out/$e2e_name-zentabi.log"
  tmp=${TMPDIR:-/tmp}
  [[ "$tmp" =~ ^[A-Za-z0-9/._-]+$ ]] || tmp=/tmp
  root=$(mktemp -d "$tmp/zentabi-$e2e_name.XXXXXX") || fail "cannot create a temporary folder"
  root=$(realpath "$root")
  [[ "$root" =~ ^[A-Za-z0-9/._-]+$ ]] || fail "temporary folder $root has characters xdotool may not type"
  bin=$root/bin
  mkdir -p "$bin" "$root/home" "$root/runtime" "$root/config" "$root/cache" || fail "cannot fill $root"
  chmod 700 "$root/runtime"
  # Records each request as one line per argument, after a line with the count.
  opened=$root/xdg-open-calls
  cat >"$bin/xdg-open" <<EOF
#!/bin/sh
{ printf 'call %s\n' "\$#"; printf '%s\n' "\$@"; } >>'$opened'
EOF
  chmod 755 "$bin/xdg-open"
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s.
wait_for() {
  local limit=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    if [ "$SECONDS" -ge "$limit" ] || [ "$SECONDS" -ge "$deadline" ]; then
      fail "timed out waiting for $what"
    fi
    if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
      fail "Zentabi ended while waiting for $what; its output is in $out/$e2e_name-zentabi.log"
    fi
    sleep 0.1
  done
}

# Xvfb picks a free display itself and writes its number once it accepts
# clients.
start_xvfb() {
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
}

# start_zentabi ZENTABI START_DIR [ARGUMENT...]: starts the program with the
# arguments from START_DIR, where its log goes, appending its output to the
# output folder, and waits for its main window ($main_window). Its home, journals ($root/state) and trash
# ($root/data) stay in $root, and so from one start to the next.
start_zentabi() {
  local here
  here=$(dirname "${BASH_SOURCE[0]}")
  here=$(realpath "$here")
  (cd "$2" && exec env -u LANGUAGE -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS \
    LANG="$locale" LC_ALL="$locale" PATH="$bin:$PATH" QT_QPA_PLATFORM=xcb HOME="$root/home" \
    XDG_RUNTIME_DIR="$root/runtime" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
    XDG_STATE_HOME="$root/state" XDG_DATA_HOME="$root/data" \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../lsan.supp" \
    "$1" "${@:3}") >>"$out/$e2e_name-zentabi.log" 2>&1 &
  app_pid=$!
  main_window=""
  wait_for 20 "the main window" find_main_window
  handled_boxes=" $main_window "
}

# Visible top-level windows whose title is exactly TITLE.
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
find_main_window() {
  main_window=$(windows_titled Zentabi | head -n 1)
  [ -n "$main_window" ]
}

# A message box is titled Zentabi like the main window; one not seen before.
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

# click_at X Y: a left click at a point of the screen. The pointer goes to a
# corner first: a move with --sync to where the pointer already is waits for
# a motion that never comes.
click_at() {
  xdotool mousemove 0 0 mousemove --sync "$1" "$2" click 1
}

# type_folder TEXT: types TEXT into the main window's empty folder box.
# Without a window manager nothing gives the folder box the focus, so it is
# clicked into as a user would. It lies under the menu bar (about 18 pixels),
# 13 of the window's 215 dialog units down, in the left part of the window.
menu_bar=18
type_folder() {
  click_folder_box
  xdotool type --delay 15 "$1"
  sleep 0.3
}
click_folder_box() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  click_at $((X + WIDTH * 3 / 10)) $((Y + menu_bar + (HEIGHT - menu_bar) * 13 / 215))
  sleep 0.3
}

# Start (the default button) and はい in the confirmation box.
start_run() {
  xdotool key Return
  wait_for 10 "the confirmation box after Start (did the folder reach the folder box?)" find_new_box
  log "confirmation box shown; answering はい"
  # By its mnemonic, not Enter: when a file would be replaced or a folder
  # moved, the box's default button is いいえ.
  handled_boxes+="$box "
  xdotool windowfocus "$box" 2>/dev/null
  sleep 0.2
  xdotool key alt+y
}

# The copy then delete method is chosen in the settings window, anew at every
# start: its menu item is the menu bar's first, and the radio button lies at
# 14, 18 (85 by 10) in the window's 240 by 117 dialog units.
# Opens the settings window from the menu bar's first item; settings names it.
find_settings() {
  settings=$(windows_titled 設定 | head -n 1)
  [ -n "$settings" ]
}
settings_closed() { [ -z "$(windows_titled 設定)" ]; }
open_settings() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  click_at $((X + 15)) $((Y + menu_bar / 2))
  wait_for 10 "the settings window" find_settings
}

choose_copy_then_delete() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  open_settings
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  click_at $((X + WIDTH * (14 + 10) / 240)) $((Y + HEIGHT * (18 + 5) / 117))
  sleep 0.2
  xdotool windowfocus "$settings" 2>/dev/null
  xdotool key Return # 設定, the default button
  wait_for 10 "the settings window to close" settings_closed
}

# Calls of the stand-in xdg-open so far.
open_calls() {
  if [ -f "$opened" ]; then grep -c '^call ' "$opened"; else echo 0; fi
}

# wait_run_end SECONDS: waits for the run behind the progress window to end.
# Each message box that comes meanwhile is answered with its default button
# and counted in $notices; the run has ended once the log has been handed to
# the shell once more and only the main window is left.
wait_run_end() {
  notices=0
  calls_before=$(open_calls)
  wait_for "$1" "the run to finish (the log handed to xdg-open and the progress window closed)" run_finished
}
run_finished() {
  if find_new_box; then
    notices=$((notices + 1))
    # The worker waits on its box, so the progress window must still be up.
    [ -n "$(windows_titled 'ﾌｧｲﾙの移動')" ] || fail "a message box came without the progress window behind it"
    log "message box $notices during the run; pressing OK"
    answer_box
    return 1
  fi
  [ "$(open_calls)" -gt "$calls_before" ] || return 1
  [ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -cvx "$main_window")" -eq 0 ]
}

app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# 元に戻す by Alt+U in the main window, and はい to its question, by its
# mnemonic: いいえ is the default button.
undo_from_window() {
  xdotool windowfocus "$main_window" 2>/dev/null
  sleep 0.2
  xdotool key alt+u
  wait_for 10 "the undo's question after Alt+U" find_new_box
  log "question shown; answering はい"
  handled_boxes+="$box "
  xdotool windowfocus "$box" 2>/dev/null
  sleep 0.2
  xdotool key alt+y
}

# Whether the main window is the only visible window left.
only_main_window() { [ "$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -cvx "$main_window")" -eq 0 ]; }

# wait_for_names_back FOLDER WHAT: waits until every file of the names array
# is back in FOLDER and only the main window is left, with no message box
# meanwhile.
wait_for_names_back() {
  local folder=$1 what=$2
  names_back() {
    local i
    if find_new_box; then fail "a message box came during the undo; none was expected"; fi
    for i in "${!names[@]}"; do [ -f "$folder/${names[$i]}" ] || return 1; done
    only_main_window
  }
  wait_for 60 "$what to finish (every file back and the progress window closed)" names_back
}

# undo_ends RUNS: how many undos have ended in the journals of the runs
# folder RUNS so far.
undo_ends() { cat "$1"/*.journal 2>/dev/null | grep -ac '^undo-end '; }

# undo_runs_from_window RUNS COUNT: COUNT times, starts Zentabi in $start,
# undoes from its window (undo_from_window) and waits for that undo's end
# line in the journals of RUNS and for its progress window to go, with no
# message box meanwhile; then closes the program.
undo_runs_from_window() {
  local runs_folder=$1 count=$2 k ends
  for ((k = 1; k <= count; k++)); do
    start_zentabi "$zentabi" "$start"
    ends=$(undo_ends "$runs_folder")
    undo_from_window
    undo_ended() {
      if find_new_box; then fail "a message box came during undo $k of $count; none was expected"; fi
      [ "$(undo_ends "$runs_folder")" -gt "$ends" ] && [ -z "$(windows_titled 'ﾌｧｲﾙの移動')" ]
    }
    wait_for 60 "undo $k of $count to end" undo_ended
    close_zentabi
  done
}

# Whether PID has exited (a zombie not yet waited for counts).
process_ended() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  [[ ${stat##*) } == Z* ]]
}

# run_sliced_until WHAT PID CONDITION: lets PID run in slices of about a
# millisecond, stopped between them, until CONDITION holds, and leaves it
# stopped then, so that what CONDITION saw still holds when a signal comes: a
# run of quick files or a fast disk cannot slip past the moment. A pause is a
# read that times out, from a pipe nobody writes. When the program ends
# first, the failure shows the file named by ended_output, if one is.
run_sliced_until() {
  local limit=$((SECONDS + 60))
  if [ -z "${nap:-}" ]; then
    mkfifo "$root/nap" || fail "cannot make $root/nap"
    exec {nap}<>"$root/nap"
  fi
  kill -STOP "$2"
  until "$3"; do
    [ "$SECONDS" -ge "$limit" ] && fail "timed out waiting for $1"
    process_ended "$2" && fail "the program ended while waiting for $1${ended_output:+: $(cat "$ended_output")}"
    kill -CONT "$2"
    read -r -t 0.001 -u "$nap"
    kill -STOP "$2"
  done
}

# Escape ends the main window and with it the process, which must exit with 0.
close_zentabi() {
  local limit=$((SECONDS + 10)) status
  xdotool windowfocus "$main_window" 2>/dev/null
  sleep 0.2
  xdotool key Escape
  until app_ended; do
    [ "$SECONDS" -ge "$limit" ] && fail "Escape did not close the main window"
    sleep 0.1
  done
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "Zentabi exited with status $status; its output is in $out/$e2e_name-zentabi.log"
}

# focus_file_list: gives the main window the focus and reaches its file list
# with Tab alone, in a window started with a folder: its focus starts on 終了
# (開始 waits for the scan as the window opens), then come the folder box,
# 選択 and the list, whose first row becomes the current one.
focus_file_list() {
  local key
  xdotool windowfocus "$main_window" 2>/dev/null
  sleep 0.3
  for key in Tab Tab Tab; do
    xdotool key "$key"
    sleep 0.15
  done
}
