#!/usr/bin/env bash
# Kill test of the real program: nothing is lost when Zentabi dies with
# SIGKILL in the middle of a run.
#
# A folder of a few thousand files (some with random bytes, some names
# Japanese, a few clashing with an older file of the same name already in
# their index folder) is sorted in each move method. The run is killed at
# several points, chosen by how many files have left the source (in copy then
# delete, at a moment when a copy is under way if one is seen), and the program
# is started again on the same folder to carry on, until a last run goes to
# its end. After every kill and at the end the whole tree is checked against
# the checksums taken before the first run:
#   - every original file is whole, byte for byte, at its source or in its
#     index folder (both only in copy then delete, killed between a copy and
#     the delete of its source); a moved file keeps its inode, a copied one
#     never does, which also shows that the method asked for was the one used;
#   - an older file in an index folder is untouched, or in copy then delete
#     replaced by the whole new copy; a direct move never replaces it;
#   - nothing else is there but index folders and temporary files of the
#     form ".zentabi-" and 12 letters or digits left by a killed copy;
#   - every file the log calls moved is in its index folder and gone from the
#     source, every one it calls failed is still at the source.
# After the direct moves (three runs killed, one to the end) every run is
# taken back through the menu, newest first, by the program started anew each
# time: the folder must then be exactly as it was before the first run, every
# file at its name with its inode, the index folders the runs made gone.
# Finally an index folder holding such a temporary file is sorted itself: the
# scan passes over the temporary file (left where it is, unlogged), while
# other hidden files are listed and moved.
#
# usage: kill_test.sh <path to Zentabi> <output folder>
# Everything is bounded; the test takes well under two minutes.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="kill"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"
deadline=$((SECONDS + 200))
for tool in perl sha256sum awk xargs; do
  command -v "$tool" >/dev/null || fail "$tool is missing"
done

file_count=3000
clash_every=100 # one file in so many has an older file of its name in its index folder

# Sources: the name's first character cycles through the digits, both cases
# of the letters and two Japanese characters, so the rows go to 38 index
# folders in runs of about 47 (digits, Japanese) or 94 files (a letter's two
# cases), more than the copies that share one flush of their folder. Every
# fourth file carries 1 to 64 KiB of random bytes after its own name. Prints
# name, index folder and whether it clashes, one file a line.
make_files() {
  perl -e '
    my ($folder, $count, $clashEvery) = @ARGV;
    open(my $random, "<", "/dev/urandom") or die "/dev/urandom: $!\n";
    my @first = (0 .. 9, "a" .. "z", "A" .. "Z", "あ", "漢");
    sub put {
      my ($path, $text, $randomBytes) = @_;
      open(my $file, ">", $path) or die "$path: $!\n";
      my $bytes = "";
      read($random, $bytes, $randomBytes) == $randomBytes or die "/dev/urandom: short read\n" if $randomBytes;
      print $file $text, $bytes or die "$path: $!\n";
      close $file or die "$path: $!\n";
    }
    for my $i (0 .. $count - 1) {
      my $c = $first[$i * 7 % @first];
      my $index = $c =~ /^[a-z]$/ ? uc $c : $c;
      my $name = sprintf("%s%04d.dat", $c, $i);
      put("$folder/$name", "$name\n", $i % 4 == 0 ? 1024 + int(rand(63 * 1024)) : 0);
      my $clash = $i % $clashEvery == $clashEvery / 2 ? 1 : 0;
      if ($clash) {
        mkdir("$folder/$index") or $!{EEXIST} or die "$folder/$index: $!\n";
        put("$folder/$index/$name", "older $name\n", int(rand(8192)));
      }
      print "$name\t$index\t$clash\n";
    }' "$@"
}

# snapshot FOLDER PREFIX: PREFIX.tree gets "type<TAB>inode<TAB>path" for
# every entry under FOLDER, PREFIX.sums "sha256  path" for every file.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%y\t%i\t%P\n') >"$2.tree" || fail "cannot list $1"
  (cd "$1" && find . -type f -printf '%P\0' | xargs -0 -r sha256sum) >"$2.sums" || fail "cannot checksum $1"
}

# check_tree METHOD STAGE: the invariant (see the top) for the sorted folder
# after a kill (STAGE killed) or after a run to the end (STAGE final), against
# the manifest. Sets the figures: checked, moved (in the index folder alone),
# both (copied, the source not yet deleted), waiting (at the source alone),
# leftovers (temporary files; leftover names one), logged_moved and
# logged_failed (rows the log calls so), errors.
check_tree() {
  snapshot "$src" "$root/now"
  LC_ALL=C awk -F'\t' -v method="$1" -v stage="$2" -v logfile="$start/Zentabi.log" -v folder="$src/" '
    function bad(what) { if (++errors <= 20) print "kill: " what >"/dev/stderr" }
    FILENAME == ARGV[1] {
      n++; name[n] = $1; index_of[$1] = $2; sha[$1] = $3; ino[$1] = $4; old_sha[$1] = $5; old_ino[$1] = $6
      is_index[$2] = 1
      next
    }
    FILENAME == ARGV[2] { kind[$3] = $1; inode[$3] = $2; next }
    FILENAME == ARGV[3] { got[substr($0, 67)] = substr($0, 1, 64); next }
    END {
      for (p in kind) {
        slash = index(p, "/")
        if (kind[p] == "d") {
          if (slash || !(p in is_index)) bad("unexpected folder " p)
          continue
        }
        if (kind[p] != "f") { bad("unexpected entry " p); continue }
        if (!slash) { if (!(p in sha)) bad("unexpected file " p); continue }
        dir = substr(p, 1, slash - 1); base = substr(p, slash + 1)
        if (base ~ /^\.zentabi-[A-Za-z0-9]+$/ && length(base) == 21 && (dir in is_index)) {
          leftovers++; leftover = p
          continue
        }
        if (!(base in sha) || index_of[base] != dir) bad("unexpected file " p)
      }
      for (i = 1; i <= n; i++) {
        f = name[i]; d = index_of[f] "/" f; clash = old_sha[f] != "-"
        at_source = f in kind; in_index = d in kind
        source_whole = at_source && got[f] == sha[f] && inode[f] == ino[f]
        copy_whole = in_index && got[d] == sha[f]
        old_whole = in_index && clash && got[d] == old_sha[f] && inode[d] == old_ino[f]
        if (at_source && !source_whole) bad(f " at the source is not the original file")
        if (in_index && !copy_whole && !old_whole) bad(d " is neither " f " whole nor the older file untouched")
        if (!at_source && !copy_whole) bad(f " is lost: not at the source, not whole in " index_of[f])
        if (clash && !in_index) bad("the older " d " is gone")
        if (copy_whole && method == "move" && inode[d] != ino[f]) bad(d " was copied, not moved")
        if (copy_whole && method == "copy" && (inode[d] == ino[f] || (clash && inode[d] == old_ino[f])))
          bad(d " was moved, not copied")
        if (method == "move" && at_source && copy_whole) bad(f " is both at the source and in " index_of[f])
        if (method == "move" && clash && !old_whole) bad("a direct move replaced the older " d)
        if (stage == "final" && at_source && (method == "copy" || !clash)) bad(f " is still at the source after a whole run")
        checked++
        if (at_source && copy_whole) both++
        else if (copy_whole) moved++
        else if (at_source) waiting++
      }
      # The log: its header, then lines of rows done, the last one perhaps cut
      # short by the kill.
      prefix = "ファイル名　"; middle = "作成したフォルダ名　"
      done_text = "ファイルの移動に成功しました。\r"; failed_text = "ファイルの移動に失敗しました。\r"
      lines = 0; broken = 0
      while ((getline line < logfile) > 0) {
        lines++
        if (broken) bad("log line " broken " is broken")
        if (lines == 1) { if (line != folder "\r") bad("the log does not start with the folder"); continue }
        broken = lines
        if (split(line, cell, "\t") != 3 || index(cell[1], prefix) != 1 || index(cell[2], middle) != 1) continue
        f = substr(cell[1], length(prefix) + 1); d = index_of[f] "/" f
        if (!(f in sha) || substr(cell[2], length(middle) + 1) != index_of[f]) continue
        if (cell[3] == done_text) {
          broken = 0; logged_moved++
          if ((f in kind) || got[d] != sha[f]) bad("the log says " f " was moved, but it is not whole in " index_of[f] " alone")
        } else if (cell[3] == failed_text) {
          broken = 0; logged_failed++
          if (!(f in kind) || got[f] != sha[f]) bad("the log says moving " f " failed, but it is not whole at the source")
        }
      }
      if (lines == 0) bad("no log")
      if (broken && stage == "final") bad("the last log line is broken")
      printf "checked=%d moved=%d both=%d waiting=%d leftovers=%d leftover=%s logged_moved=%d logged_failed=%d errors=%d\n", \
        checked, moved, both, waiting, leftovers, leftover, logged_moved, logged_failed, errors
    }' "$manifest" "$root/now.tree" "$root/now.sums" >"$root/check" || fail "the check could not run"
  eval "$(cat "$root/check")"
  [ "$errors" -eq 0 ] || fail "$errors faults in the sorted folder after a $1 run ($2)"
  files_checked=$((files_checked + checked))
}

# Temporary files of copies in the index folders, without a process.
temporary_files() {
  local found
  shopt -s nullglob
  found=("$src"/*/.zentabi-*)
  shopt -u nullglob
  echo "${#found[@]}"
}
# A pause of a millisecond, without a process: a read that times out, from a
# pipe that nobody writes to.
mkfifo "$root/nap" || fail "cannot make $root/nap"
nap() { read -r -t 0.001 -u "$nap"; }
# One slice of the stopped program's time.
slice() {
  kill -CONT "$app_pid"
  nap
  kill -STOP "$app_pid"
}

# run_and_kill METHOD PART: starts Zentabi on the folder, runs it in METHOD
# and kills it with SIGKILL once PART (a percentage) of the files that this
# run can move have left the source: once the file at that place in the
# scan's order has gone (in copy then delete, at a moment when a copy is
# under way if one shows within half a second after that). The run must not
# have ended then.
run_and_kill() {
  local method=$1 part=$2 movable mark start_left left figures started killed_at limit waited temps_before nap
  # What this run will list and move, in the scan's order: bytes compared with
  # ASCII letters folded to capitals. A direct move leaves the clashing ones.
  mapfile -t movable < <(find "$src" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C awk -F'\t' -v method="$method" '
    FILENAME == ARGV[1] { clash[$1] = $5 != "-"; next }
    method == "copy" || !clash[$1] { print toupper($1) "\t" $1 }' "$manifest" - |
    LC_ALL=C sort -t $'\t' -k1,1 -k2,2 | cut -f 2)
  [ "${#movable[@]}" -gt 1 ] || fail "nothing left for the $method run to move"
  mark=${movable[$((${#movable[@]} * part / 100))]}
  start_left=${#movable[@]}
  start_zentabi "$zentabi" "$start"
  [ "$method" = copy ] && choose_copy_then_delete
  type_folder "$src/"
  start_run
  started=$EPOCHREALTIME
  temps_before=$(temporary_files)
  limit=$((SECONDS + 60))
  exec {nap}<>"$root/nap"
  # A direct move takes some tens of microseconds a file, less than a busy
  # machine may keep this script waiting for its turn: the program runs in
  # slices of about a millisecond and is stopped between them, so the kill
  # comes where it was meant to, never after the run has ended.
  kill -STOP "$app_pid"
  while [ -e "$src/$mark" ]; do
    [ "$SECONDS" -ge "$limit" ] && fail "the $method run did not move $mark within 60 s"
    kill -0 "$app_pid" 2>/dev/null || fail "Zentabi ended during the $method run"
    slice
  done
  if [ "$method" = copy ]; then
    waited=$((${EPOCHREALTIME/./} + 500000))
    until [ "$(temporary_files)" -gt "$temps_before" ] || [ "${EPOCHREALTIME/./}" -ge "$waited" ]; do slice; done
  fi
  exec {nap}>&-
  kill -KILL "$app_pid"
  killed_at=$EPOCHREALTIME
  wait "$app_pid" 2>/dev/null
  app_pid=""
  runs_killed=$((runs_killed + 1))
  check_tree "$method" killed
  left=$((waiting + both))
  [ "$method" = move ] && left=$((left - clashes))
  [ "$left" -gt 0 ] || fail "the $method run had moved everything when it was killed"
  if [ "$method" = move ]; then
    figures="$moved of $file_count files are in their index folder"
  else
    figures="$moved of $file_count files are in their index folder alone, $both copied but their source not yet"
    figures+=" deleted; $((leftovers - temps_before)) new temporary files"
  fi
  log "$method run killed after $(awk -v a="$started" -v b="$killed_at" 'BEGIN { printf "%.2f", b - a }') s," \
    "$((start_left - left)) of the $start_left files it could move moved: $figures; all $checked files whole," \
    "the log's $logged_moved moved rows true"
}

# finish METHOD NOTICES: starts Zentabi on the folder and runs it in METHOD to
# its end, which brings NOTICES message boxes.
finish() {
  start_zentabi "$zentabi" "$start"
  [ "$1" = copy ] && choose_copy_then_delete
  type_folder "$src/"
  start_run
  wait_run_end 60
  [ "$notices" -eq "$2" ] || fail "expected $2 message boxes during the last $1 run, saw $notices"
  close_zentabi
  check_tree "$1" final
  log "$1 run to the end: all $checked files whole in place, $leftovers temporary files from killed copies"
}

# undo_all RUNS: undoes RUNS times from the window (undo_runs_from_window);
# then the menu command has nothing left, and the folder is as the first
# snapshot saw it.
undo_all() {
  undo_runs_from_window "$root/state/zentabi/runs" "$1"
  start_zentabi "$zentabi" "$start"
  xdotool windowfocus "$main_window" 2>/dev/null
  sleep 0.2
  xdotool key alt+u
  sleep 1
  find_new_box && fail "undo still offered something after $1 undos"
  close_zentabi
  # A run killed between making an index folder and telling its journal so
  # leaves that folder empty, and undo, which never removes a folder the run
  # may not have made, leaves it too. Such folders are counted and set aside;
  # anything else must match.
  local dir strays=0
  for dir in "$src"/*/; do
    dir=${dir%/}
    grep -q "$(printf 'd\t[0-9]*\t%s$' "${dir##*/}")" "$root/start.tree" && continue
    rmdir "$dir" 2>/dev/null && strays=$((strays + 1))
  done
  snapshot "$src" "$root/undone"
  if ! diff -u --label before --label after <(LC_ALL=C sort "$root/start.tree") \
    <(LC_ALL=C sort "$root/undone.tree") >&2; then
    fail "after undoing every run the folder is not as it was (- before, + after; type, inode, path)"
  fi
  cmp -s <(LC_ALL=C sort "$root/start.sums") <(LC_ALL=C sort "$root/undone.sums") ||
    fail "after undoing every run some file's bytes differ"
  log "$1 runs undone through the menu, newest first: all $file_count files back at their names, same inodes" \
    "and bytes, the index folders the runs made gone ($strays made by a killed run before its journal heard, left empty)"
}

# The sorting of an index folder holding a temporary file left by a killed
# copy (the next run removed the killed runs' own ones: this one no journal
# names), and two hidden files that are not of their form.
rescan_leftovers() {
  local dir=${1%%/*} again=$root/again temp
  mkdir "$again" "$root/start-again" || fail "cannot make $again"
  cp -a "$src/$dir/." "$again/" || fail "cannot copy $src/$dir"
  { printf 'hidden\n' >"$again/.hidden" && printf 'too short\n' >"$again/.zentabi-short" &&
    printf 'left by a killed copy\n' >"$again/.zentabi-KilledCopy01"; } ||
    fail "cannot write the hidden files"
  snapshot "$again" "$root/before"
  start="$root/start-again"
  start_zentabi "$zentabi" "$start"
  type_folder "$again/"
  start_run
  wait_run_end 60
  [ "$notices" -eq 0 ] || fail "the run of $again failed for $notices files"
  close_zentabi
  snapshot "$again" "$root/after"
  LC_ALL=C awk -F'\t' -v logfile="$start/Zentabi.log" '
    function bad(what) { if (++errors <= 20) print "kill: " what >"/dev/stderr" }
    function index_of(f, c) {
      c = substr(f, 1, 1)
      if (c ~ /[A-Za-z0-9]/) return toupper(c)
      return toupper(substr(f, 1, c ~ /[\001-\177]/ ? 2 : 3))
    }
    FILENAME == ARGV[1] { if ($1 == "f") files[$3] = 1; next }
    FILENAME == ARGV[2] { before[substr($0, 67)] = substr($0, 1, 64); next }
    FILENAME == ARGV[3] { after[substr($0, 67)] = substr($0, 1, 64); next }
    END {
      while ((getline line < logfile) > 0) {
        if (split(line, cell, "\t") != 3) continue
        f = substr(cell[1], length("ファイル名　") + 1)
        logged[f]++
      }
      for (f in logged) if (!(f in files)) bad("the log names " f ", which was not in the folder")
      for (f in files) {
        temp = f ~ /^\.zentabi-[A-Za-z0-9]+$/ && length(f) == 21
        if (temp) {
          temps++
          if (after[f] != before[f]) bad("the temporary file " f " was touched")
          if (f in logged) bad("the temporary file " f " was listed and logged")
        } else {
          listed++
          d = index_of(f) "/" f
          if ((f in after) || after[d] != before[f]) bad(f " was not moved whole into " index_of(f))
          if (logged[f] != 1) bad(f " is not logged once")
        }
      }
      print temps + 0, listed + 0, errors + 0
    }' "$root/before.tree" "$root/before.sums" "$root/after.sums" >"$root/again-figures" ||
    fail "the check of $again could not run"
  read -r temp listed_again errors <"$root/again-figures"
  [ "$errors" -eq 0 ] || fail "$errors faults after sorting $again"
  [ "$temp" -ge 1 ] || fail "no temporary file in $again"
  log "sorting index folder $dir itself: $temp temporary files passed over and left, $listed_again other files" \
    "(two of them hidden) listed and moved"
}

src=$root/src     # the folder that is sorted
start=$root/start # the program's start-up directory: the log goes here
manifest=$root/manifest
mkdir -p "$src" "$start" || fail "cannot fill $root"
runs_killed=0
files_checked=0

start_xvfb
temporary_left=""
for method in move copy; do
  { rm -rf "$src" && mkdir "$src"; } || fail "cannot empty $src"
  make_files "$src" "$file_count" "$clash_every" >"$root/files" || fail "cannot make the files"
  snapshot "$src" "$root/start"
  # name, index folder, sha256, inode, and of the older file in the index
  # folder sha256 and inode or "-".
  LC_ALL=C awk -F'\t' '
    FILENAME == ARGV[1] { inode[$3] = $2; next }
    FILENAME == ARGV[2] { sha[substr($0, 67)] = substr($0, 1, 64); next }
    {
      old = $2 "/" $1
      print $1 "\t" $2 "\t" sha[$1] "\t" inode[$1] "\t" ($3 ? sha[old] "\t" inode[old] : "-\t-")
    }' "$root/start.tree" "$root/start.sums" "$root/files" >"$manifest" || fail "cannot write the manifest"
  clashes=$(awk -F'\t' '$3 == 1' "$root/files" | wc -l)
  log "$method: $file_count files, $clashes of them with an older file in their index folder"

  for part in 10 40 50; do
    run_and_kill "$method" "$part"
    [ -z "$temporary_left" ] && [ "$leftovers" -gt 0 ] && temporary_left=$leftover
  done
  # A direct move ends with the notice of the clashing files' failures.
  if [ "$method" = move ]; then
    finish move 1
    undo_all $((runs_killed + 1))
  else
    finish copy 0
  fi
  if [ "$method" = copy ]; then
    if [ -z "$temporary_left" ]; then
      # Rare: every kill came between two copies. A stand-in is made as a
      # killed copy would have left it, so that the scan is still tried.
      temporary_left=A/.zentabi-Stand1n4Kill
      printf 'the start of a copy' >"$src/$temporary_left" || fail "cannot make a stand-in temporary file"
      log "no kill came during a copy; a stand-in temporary file is sorted instead"
    fi
    rescan_leftovers "$temporary_left"
  fi
done
failed=0
log "PASS in ${SECONDS}s: $runs_killed runs killed, $files_checked file checks, nothing lost"
