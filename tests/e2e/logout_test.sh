#!/usr/bin/env bash
# Logout test of the real program: the session ending under Zentabi (SIGTERM,
# SIGHUP, SIGINT) stops it as its abort button would, never in the middle of
# a file, and it exits by itself without asking anything.
#
#   - copy then delete of a folder of large files, SIGTERM sent while a copy
#     is under way (its temporary file there);
#   - a direct move of a few thousand files, SIGHUP sent once a part of them
#     has gone, a file that fails first so that the run's end has a notice to
#     give;
#   - SIGINT with the question before a run up, and SIGTERM with nothing
#     going on: the program ends at once and nothing moves.
# After each signal during a run the program must exit with 0 within a bound,
# showing no message box and handing no log to the shell, and then:
#   - every original file is whole, byte for byte, either at its source or in
#     its index folder, never both; a moved file keeps its inode;
#   - no temporary copy is left, and some files have moved and some not;
#   - the run's journal ends with its aborted end and its summary;
#   - the log has a whole line for every row told, and they say what the
#     folder shows.
# Finally both runs are taken back through the menu, newest first, and both
# folders must be as they were.
#
# usage: logout_test.sh <path to Zentabi> <output folder>
# Everything is bounded; the test takes about half a minute.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="logout"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"
deadline=$((SECONDS + 150))
for tool in sha256sum awk find; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

start=$root/start # the program's start-up directory: the log goes here
runs=$root/state/zentabi/runs
exit_limit=10 # seconds from the signal to the process gone
mkdir -p "$start" || fail "cannot fill $root"

# snapshot FOLDER PREFIX: PREFIX.tree "type<TAB>inode<TAB>path" of every
# entry, PREFIX.sums "sha256  path" of every file.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%y\t%i\t%P\n' | LC_ALL=C sort) >"$2.tree" || fail "cannot list $1"
  (cd "$1" && find . -type f -printf '%P\0' | xargs -0 -r sha256sum | LC_ALL=C sort -k 2) >"$2.sums" ||
    fail "cannot checksum $1"
}

temporary_files() { find "$1" -mindepth 2 -maxdepth 2 -name '.zentabi-*' | wc -l; }

# signal_and_wait_exit SIGNAL: sends SIGNAL to the program, which may be
# stopped, lets it go on, and waits for it to exit with 0 within the bound.
signal_and_wait_exit() {
  local sent=$EPOCHREALTIME status
  kill "-$1" "$app_pid" || fail "cannot send $1"
  kill -CONT "$app_pid"
  until app_ended; do
    if (($(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { print (b - a > '"$exit_limit"') }'))); then
      fail "Zentabi did not exit within ${exit_limit}s of $1"
    fi
    sleep 0.05
  done
  wait "$app_pid"
  status=$?
  exit_took=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  app_pid=""
  [ "$status" -eq 0 ] || fail "Zentabi exited with status $status after $1; its output is in $out/$e2e_name-zentabi.log"
}

# check_after_signal FOLDER METHOD FAILED: the invariant (see the top) after
# a run stopped by a signal, against FOLDER's snapshot taken before it
# ($root/FOLDER-name.before); FAILED rows are expected to have failed.
check_after_signal() {
  local folder=$1 method=$2 failed_rows=$3 name=${1##*/} journal
  snapshot "$folder" "$root/$name.now"
  LC_ALL=C awk -F'\t' -v method="$method" -v logfile="$start/Zentabi.log" -v failed_rows="$failed_rows" '
    function bad(what) { if (++errors <= 20) print "logout: " what >"/dev/stderr" }
    function up(c) { return toupper(c) }
    FILENAME == ARGV[1] { if ($1 == "f" && index($3, "/") == 0) { orig[$3] = 1; ino[$3] = $2 }
                          else if ($1 == "f") older[$3] = 1
                          next }
    FILENAME == ARGV[2] { sha[substr($0, 67)] = substr($0, 1, 64); next }
    FILENAME == ARGV[3] { kind[$3] = $1; inode[$3] = $2; next }
    FILENAME == ARGV[4] { got[substr($0, 67)] = substr($0, 1, 64); next }
    END {
      for (f in orig) {
        d = up(substr(f, 1, 1)) "/" f
        at_source = f in kind; in_index = (d in kind) && !(d in older)
        if (at_source && got[f] != sha[f]) bad(f " at its source is not whole")
        if (in_index && got[d] != sha[f]) bad(d " is not " f " whole")
        if (!at_source && !in_index) bad(f " is lost")
        if (at_source && in_index) bad(f " is both at its source and in its index folder")
        if (in_index && method == "move" && inode[d] != ino[f]) bad(d " was not moved as it is")
        if (in_index) moved++; else waiting++
      }
      for (o in older) if (got[o] != sha[o]) bad("the older " o " was changed")
      for (p in kind) if (p ~ /\/\.zentabi-/) bad("temporary copy " p " left")
      prefix = "ファイル名　"; middle = "作成したフォルダ名　"
      done_text = "ファイルの移動に成功しました。\r"; failed_text = "ファイルの移動に失敗しました。\r"
      while ((getline line < logfile) > 0) {
        lines++
        if (line !~ /\r$/) bad("log line " lines " is not whole")
        if (lines == 1) continue
        if (split(line, cell, "\t") != 3 || index(cell[1], prefix) != 1) { bad("log line " lines " is not a row"); continue }
        f = substr(cell[1], length(prefix) + 1); d = up(substr(f, 1, 1)) "/" f
        if (cell[3] == done_text) {
          logged_moved++
          if ((f in kind) || !(d in kind)) bad("the log says " f " moved, the folder does not")
        } else if (cell[3] == failed_text) {
          logged_failed++
          if (!(f in kind)) bad("the log says " f " failed, but it is not at its source")
        } else bad("log line " lines " says neither")
      }
      if (lines == 0) bad("no log")
      if (logged_moved != moved) bad("the log tells " logged_moved " files moved, the folder shows " moved)
      if (logged_failed != failed_rows) bad("the log tells " logged_failed " failures, not " failed_rows)
      if (moved == 0 || waiting == 0) bad("the signal did not come mid-run: " moved " moved, " waiting " not")
      printf "moved=%d waiting=%d errors=%d\n", moved, waiting, errors
    }' "$root/$name.before.tree" "$root/$name.before.sums" "$root/$name.now.tree" "$root/$name.now.sums" \
    >"$root/check" || fail "the check could not run"
  eval "$(cat "$root/check")"
  [ "$errors" -eq 0 ] || fail "$errors faults in $folder after the signal"
  [ "$(tail -c 2 "$start/Zentabi.log" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the log does not end in a whole line"
  # shellcheck disable=SC2012 # journal names are the program's own
  journal=$(ls -1t "$runs"/*.journal 2>/dev/null | head -n 1)
  [ -n "$journal" ] || fail "the run left no journal"
  tail -n 2 "$journal" | head -n 1 | grep -q '^end aborted ' || fail "$journal does not end with its aborted end"
  tail -n 1 "$journal" | grep -q '^summary .* aborted ' || fail "$journal has no summary of an aborted run last"
  [ "$(open_calls)" -eq 0 ] || fail "the log was handed to the shell as the session ended"
}

# Nothing but the main window may come up while the run goes: a box would
# wait for a user who is logging out.
no_box_yet() {
  find_new_box && fail "a message box came during the run"
  return 0
}

# Copy then delete, large files: SIGTERM while a copy's temporary file is
# there, once the first copy has taken its name.
copy_src=$root/copysrc
mkdir "$copy_src" || fail "cannot make $copy_src"
for i in 1 2 3 4 5 6; do
  head -c $((24 * 1024 * 1024 + i)) /dev/urandom >"$copy_src/big$i.bin" || fail "cannot write big$i.bin"
done
for c in c d e f; do printf 'small %s\n' "$c" >"$copy_src/${c}small.txt"; done
snapshot "$copy_src" "$root/copysrc.before"

start_xvfb
start_zentabi "$zentabi" "$start"
choose_copy_then_delete
type_folder "$copy_src/"
start_run
copy_in_hand() { [ -e "$copy_src/B/big1.bin" ] && [ "$(temporary_files "$copy_src")" -gt 0 ]; }
run_sliced_until "a copy under way after the first" "$app_pid" copy_in_hand
signal_and_wait_exit TERM
check_after_signal "$copy_src" copy 0
log "SIGTERM during a copy: exited in ${exit_took}s; $moved files copied, $waiting at their source, all whole," \
  "no temporary copy left, the journal's end aborted, the log true"

# Direct moves of many files: SIGHUP once a part has gone. 0first.txt sorts
# first and fails, its name taken in 0.
move_src=$root/movesrc
mkdir -p "$move_src/0" || fail "cannot make $move_src"
{ printf 'older\n' >"$move_src/0/0first.txt" && printf 'first\n' >"$move_src/0first.txt"; } ||
  fail "cannot write 0first.txt"
chars=(a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9)
for ((i = 0; i < 3000; i++)); do
  printf -v name '%s%04d.txt' "${chars[i % ${#chars[@]}]}" "$i"
  printf '%d\n' "$i" >"$move_src/$name" || fail "cannot write $name"
done
snapshot "$move_src" "$root/movesrc.before"
# The file at about a third of the scan's order: letters folded to capitals.
mark=$(find "$move_src" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C awk '{ print toupper($0) "\t" $0 }' |
  LC_ALL=C sort -t $'\t' -k1,1 -k2,2 | cut -f 2 | sed -n 1000p)
[ -n "$mark" ] || fail "no mark file"

start_zentabi "$zentabi" "$start"
type_folder "$move_src/"
start_run
mark_gone() { [ ! -e "$move_src/$mark" ]; }
run_sliced_until "$mark to be moved" "$app_pid" mark_gone
signal_and_wait_exit HUP
check_after_signal "$move_src" move 1
log "SIGHUP during direct moves: exited in ${exit_took}s; $moved files moved, $waiting at their source, all whole," \
  "no notice of the failed row shown, the journal's end aborted, the log true"

# Nothing going on but a question; then nothing at all.
journals=$(find "$runs" -name '*.journal' | wc -l)
start_zentabi "$zentabi" "$start"
type_folder "$move_src/"
xdotool key Return
wait_for 10 "the question before the run" find_new_box
snapshot "$move_src" "$root/movesrc.asked"
signal_and_wait_exit INT
log "SIGINT with the question up: exited in ${exit_took}s"
start_zentabi "$zentabi" "$start"
signal_and_wait_exit TERM
log "SIGTERM with nothing going on: exited in ${exit_took}s"
snapshot "$move_src" "$root/movesrc.after"
cmp -s "$root/movesrc.asked.tree" "$root/movesrc.after.tree" || fail "something moved after the question"
[ "$(find "$runs" -name '*.journal' | wc -l)" -eq "$journals" ] || fail "a run was started after the question"

# Both runs taken back, newest first.
undo_runs_from_window "$runs" 2
snapshot "$move_src" "$root/movesrc.undone"
diff -u "$root/movesrc.before.tree" "$root/movesrc.undone.tree" >&2 ||
  fail "after the undo $move_src is not as it was (type, inode, path)"
cmp -s "$root/movesrc.before.sums" "$root/movesrc.undone.sums" || fail "after the undo some file in $move_src differs"
snapshot "$copy_src" "$root/copysrc.undone"
# Copies come back as the copies they are: names and bytes, not inodes.
diff -u <(cut -f 1,3 "$root/copysrc.before.tree" | LC_ALL=C sort) \
  <(cut -f 1,3 "$root/copysrc.undone.tree" | LC_ALL=C sort) >&2 ||
  fail "after the undo $copy_src is not as it was (type, path)"
cmp -s "$root/copysrc.before.sums" "$root/copysrc.undone.sums" || fail "after the undo some file in $copy_src differs"
log "both runs undone through the menu: both folders as they were"

failed=0
log "PASS in ${SECONDS}s"
