#!/usr/bin/env bash
# Signals test of --run: SIGHUP, SIGINT and SIGTERM in the middle of a run
# stop it as the window's abort button does, never in the middle of a file.
#
#   - SIGHUP, direct moves of a few thousand files, once a third has gone;
#     while the run is held there, a second --run on the folder and an
#     --undo exit 3 and touch nothing (nor sweep the live run's journal);
#   - SIGINT, copy then delete of small files, once a third has gone (copies
#     whose sources wait to be deleted among them);
#   - SIGTERM, copy then delete of large files, while a copy is under way.
# The run is let go in slices of a millisecond, stopped between them, until
# the moment comes, so that a quick disk cannot slip past it. After each
# signal the program must exit with 128 + the signal's number and then:
#   - every original file is whole (its checksum) exactly once, at its name
#     or in its index folder; a moved one keeps its inode;
#   - no temporary copy is left, and some files have moved and some not;
#   - standard error's summary and the log count what the folder shows;
#   - the journal has its aborted end and its summary;
#   - --undo --yes exits 0 and the folder is as it was before the run.
#
# usage: cli_signal_test.sh <path to Zentabi> <output folder>
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="cli-signals"
# shellcheck source=cli_lib.sh
. "$here/cli_lib.sh"
e2e_arguments "$@"
cli_setup awk mkfifo
deadline=$((SECONDS + 100))
ended_output=$root/run.err
start=$root/start # the working folder: the log goes here
mkdir -p "$start" || fail "cannot make $start"
exit_limit=20 # seconds from the signal to the process gone

# make_files FOLDER COUNT [RANDOM_BYTES]: COUNT files whose first characters
# cycle through the digits and letters, each holding its name, and some
# random bytes after it when asked.
make_files() {
  local extra=${3:-0}
  mkdir -p "$1" || fail "cannot make $1"
  head -c $(($2 * extra)) /dev/urandom | od -An -tx1 -v | tr -d ' \n' >"$root/noise" || fail "cannot read /dev/urandom"
  awk -v folder="$1" -v count="$2" -v extra="$extra" -v noise_file="$root/noise" 'BEGIN {
    chars = "0123456789abcdefghijklmnopqrstuvwxyz"
    getline noise <noise_file
    for (i = 0; i < count; i++) {
      name = sprintf("%s%05d.dat", substr(chars, i % 36 + 1, 1), i)
      printf "%s\n%s", name, substr(noise, i * extra * 2 + 1, extra * 2) >(folder "/" name)
      close(folder "/" name)
    }
  }' || fail "cannot write the files of $1"
}

# sums FOLDER: "sha256  path" of every file below FOLDER, sorted by path.
sums() { (cd "$1" && find . -type f -printf '%P\0' | xargs -0r sha256sum | sort -k 2) || fail "cannot checksum $1"; }
# inodes FOLDER: "inode path" of every file below FOLDER.
inodes() { (cd "$1" && find . -type f -printf '%i %P\n' | sort -k 2) || fail "cannot list $1"; }

# signal_and_wait SIGNAL: SIGNAL sent to the stopped program, which is then
# let go; sets status once it has exited, within the bound.
signal_and_wait() {
  local limit=$((SECONDS + exit_limit))
  kill "-$1" "$cli_pid" || fail "cannot send $1"
  kill -CONT "$cli_pid"
  until process_ended "$cli_pid"; do
    [ "$SECONDS" -ge "$limit" ] && fail "the program did not exit within ${exit_limit}s of $1"
    sleep 0.05
  done
  wait "$cli_pid"
  status=$?
  cli_pid=""
}

# check_stopped FOLDER METHOD SIGNAL STATUS: the invariant (see the top)
# against the checksums and inodes taken before the run; sets moved and
# waiting (the files still at their names).
check_stopped() {
  local folder=$1 method=$2 journal temporary errors
  [ "$status" -eq "$4" ] || fail "after SIG$3 the program exited $status, not $4: $(cat "$root/run.err")"
  sums "$folder" >"$root/now.sums"
  inodes "$folder" >"$root/now.inodes"
  awk -v method="$method" '
    function bad(what) { if (++errors <= 20) print "cli-signals: " what >"/dev/stderr" }
    FILENAME == ARGV[1] { sha[$2] = $1; next }
    FILENAME == ARGV[2] { ino[$2] = $1; next }
    FILENAME == ARGV[3] { got[$2] = $1; next }
    FILENAME == ARGV[4] { now_ino[$2] = $1; next }
    END {
      for (f in sha) {
        d = toupper(substr(f, 1, 1)) "/" f
        at_source = f in got; in_index = d in got
        if (at_source && in_index) bad(f " is both at its name and in its index folder")
        else if (!at_source && !in_index) bad(f " is lost")
        else if (got[at_source ? f : d] != sha[f]) bad(f " is not whole")
        else if (in_index && method == "move" && now_ino[d] != ino[f]) bad(d " is another file than " f)
        if (in_index) moved++; else waiting++
      }
      for (p in got) {
        f = p; sub(/^[^\/]*\//, "", f)
        if (!(f in sha)) bad("unexpected file " p)
      }
      if (moved == 0 || waiting == 0) bad("the signal did not come mid-run: " moved " moved, " waiting " not")
      printf "%d %d %d\n", moved, waiting, errors
    }' "$root/before.sums" "$root/before.inodes" "$root/now.sums" "$root/now.inodes" >"$root/check" ||
    fail "the check could not run"
  read -r moved waiting errors <"$root/check"
  [ "$errors" -eq 0 ] || fail "$errors faults in $folder after SIG$3"
  temporary=$(find "$folder" -name '.zentabi-*' | wc -l)
  [ "$temporary" -eq 0 ] || fail "$temporary temporary copies left after SIG$3"
  grep -qx "移動したファイル：$moved 件、失敗したファイル：0 件、中断で移動しなかったファイル：$waiting 件" "$root/run.err" ||
    fail "after SIG$3 the summary does not say $moved moved and $waiting not reached: $(cat "$root/run.err")"
  [ "$(tail -n 1 "$root/run.err")" = '中断しました。' ] || fail "after SIG$3 the last line is: $(tail -n 1 "$root/run.err")"
  [ "$(grep -ac 'ファイルの移動に成功しました。' "$start/Zentabi.log")" -eq "$moved" ] ||
    fail "after SIG$3 the log does not tell $moved files moved"
  # shellcheck disable=SC2012 # the program's own names
  journal=$(ls -1t "$runs"/*.journal 2>/dev/null | head -n 1)
  tail -n 2 "$journal" | head -n 1 | grep -q '^end aborted ' || fail "$journal has no aborted end"
  tail -n 1 "$journal" | grep -q '^summary .* aborted ' || fail "$journal has no summary of an aborted run last"
}

# undo_and_check FOLDER METHOD: --undo --yes puts every moved file back.
undo_and_check() {
  cli "$start" --undo --yes
  [ "$status" -eq 0 ] || fail "--undo --yes after the signal exited $status: $(cat "$root/err")"
  [ "$(tail -n 1 "$root/err")" = "元に戻したファイル：$moved 件、元に戻せなかったファイル：0 件" ] ||
    fail "the undo's summary is: $(tail -n 1 "$root/err")"
  sums "$1" >"$root/undone.sums"
  diff -u "$root/before.sums" "$root/undone.sums" >&2 || fail "after the undo $1 is not as it was"
  [ -z "$(find "$1" -mindepth 1 -type d)" ] || fail "after the undo index folders are left in $1"
  if [ "$2" = move ]; then
    inodes "$1" >"$root/undone.inodes"
    cmp -s "$root/before.inodes" "$root/undone.inodes" || fail "after the undo some file in $1 is another file"
  fi
}

before() {
  sums "$1" >"$root/before.sums"
  inodes "$1" >"$root/before.inodes"
}

# SIGHUP, direct moves, once the file about a third along has gone.
move_src=$root/move
make_files "$move_src" 5000
before "$move_src"
cli_background "$start" --run --yes "$move_src"
third_gone() { [ ! -e "$move_src/c00012.dat" ]; }
run_sliced_until "the direct run a third along" "$cli_pid" third_gone
journal=$(find "$runs" -name '*.journal')
cp "$journal" "$root/live.journal" || fail "cannot copy the live journal"
# The stopped run holds the folder and its journal.
cli "$start" --run --yes "$move_src"
[ "$status" -eq 3 ] || fail "a second --run while one goes exited $status, not 3: $(cat "$root/err")"
cli "$start" --undo --yes
[ "$status" -eq 3 ] || fail "--undo while the run goes exited $status, not 3: $(cat "$root/err")"
cmp -s "$journal" "$root/live.journal" || fail "the live run's journal was written by another"
[ "$(journal_count)" -eq 1 ] || fail "the refused run or undo left a journal"
signal_and_wait HUP
check_stopped "$move_src" move HUP 129
log "SIGHUP during direct moves: exit 129, $moved moved, $waiting not reached, all whole; meanwhile a second run and an undo exited 3"
undo_and_check "$move_src" move
log "undone: every file back with its inode"

# SIGINT, copy then delete of small files.
copy_src=$root/copy
make_files "$copy_src" 600 700
before "$copy_src"
cli_background "$start" --run --copy-then-delete --yes "$copy_src"
third_copied() { [ ! -e "$copy_src/c00012.dat" ]; }
run_sliced_until "the copying run a third along" "$cli_pid" third_copied
signal_and_wait INT
check_stopped "$copy_src" copy INT 130
log "SIGINT during copy then delete: exit 130, $moved moved, $waiting not reached, all whole, no copy left"
undo_and_check "$copy_src" copy
log "undone: every file back"

# SIGTERM while a large copy is under way.
large_src=$root/large
mkdir "$large_src" || fail "cannot make $large_src"
for i in 1 2 3 4; do
  { printf 'b%s.bin\n' "$i" && head -c $((16 * 1024 * 1024 + i)) /dev/urandom; } >"$large_src/b$i.bin" ||
    fail "cannot write b$i.bin"
done
before "$large_src"
cli_background "$start" --run --copy-then-delete --yes "$large_src"
copy_in_hand() { [ -e "$large_src/B/b1.bin" ] && [ -n "$(find "$large_src/B" -name '.zentabi-*')" ]; }
run_sliced_until "a copy under way after the first" "$cli_pid" copy_in_hand
signal_and_wait TERM
check_stopped "$large_src" copy TERM 143
log "SIGTERM during a copy: exit 143, $moved moved, $waiting not reached, all whole, the copy in hand taken back"
undo_and_check "$large_src" copy
log "undone: every file back"

failed=0
log "PASS in ${SECONDS}s"
