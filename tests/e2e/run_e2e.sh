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
#
# With ZENTABI_E2E_EXEC set to a desktop entry's Exec line (such as
# "Zentabi %f"), the program is started as a file manager starts it to open
# the folder: by that line, whose program must be <path to Zentabi> as PATH
# finds it, with %f replaced by the folder. Nothing is typed: the folder must
# reach the folder box from the command line, and the files' places and the
# log's first line show it did. Its files are named e2e-exec-*.
# No window manager is needed. Every wait is bounded; the whole test takes a
# few seconds and gives up well within two minutes.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
exec_line=${ZENTABI_E2E_EXEC:-}
e2e_name="e2e"
[ -n "$exec_line" ] && e2e_name="e2e-exec"
# shellcheck source=lib.sh
. "$here/lib.sh"
e2e_arguments "$@"
e2e_setup "$zentabi"
if [ -n "$exec_line" ]; then
  # An Exec line of plain words: quoting and other field codes are not needed.
  [[ "$exec_line" =~ ^[A-Za-z0-9/._%\ -]+$ ]] || fail "the Exec line '$exec_line' has characters this test does not take"
  read -r -a exec_words <<<"$exec_line"
  exec_program=$(command -v "${exec_words[0]}") || fail "Exec's program ${exec_words[0]} is not on PATH"
  [ "$exec_program" -ef "$zentabi" ] || fail "Exec starts $exec_program, not $zentabi"
  [ "$(printf '%s\n' "${exec_words[@]:1}" | grep -cx '%f')" -eq 1 ] ||
    fail "the Exec line '$exec_line' does not take one folder as %f"
fi

src=$root/src        # the folder that is sorted
start=$root/start    # the program's start-up directory: the log goes here
expect=$root/expect  # reference copies of the files' bytes
mkdir -p "$src" "$start" "$expect" || fail "cannot fill $root"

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

start_xvfb
if [ -n "$exec_line" ]; then
  # The folder as a file manager hands it over: without the closing slash.
  exec_arguments=()
  for word in "${exec_words[@]:1}"; do
    if [ "$word" = %f ]; then exec_arguments+=("$src"); else exec_arguments+=("$word"); fi
  done
  start_zentabi "$exec_program" "$start" "${exec_arguments[@]}"
  log "Zentabi started by '$exec_line' from $start with $locale"
  # The window takes keys once clicked; Start, the default button, is
  # enabled only when the list shows the folder's files.
  click_folder_box
else
  start_zentabi "$zentabi" "$start"
  log "Zentabi started from $start with $locale"
  type_folder "$src/"
fi
start_run

# The run: it ends with one failure notice (beta.txt's clash), then the log is
# handed to the shell and the progress window closes.
wait_run_end 60
[ "$notices" -eq 1 ] || fail "expected one message box during the run (the failure notice), saw $notices"

sleep 0.5 # let the main window repaint its Result cells
import -window root "$out/$e2e_name-finished.png" || fail "cannot take the screenshot"
log "screenshot in $out/$e2e_name-finished.png"

close_zentabi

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
