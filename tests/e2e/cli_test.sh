#!/usr/bin/env bash
# End-to-end test of the command line (--list, --run, --undo) of the real
# program, with no display: DISPLAY and WAYLAND_DISPLAY unset, Qt told xcb.
#
#   - a folder of hostile names (spaces, a newline, a tab, an escape byte,
#     backslashes, a leading '-' and ' ', bytes that are no UTF-8, Japanese,
#     a name clashing in its index folder, a file standing where an index
#     folder would go, a symbolic link, a hidden file; a dot-folder and a
#     plain subfolder, never listed): --list's bytes line by line, as ls
#     --quoting-style=escape prints names, with each method's marks and the
#     counts, the hidden files' line among them, on standard error; -z read back
#     to the very names; exit 0, or 1 when standard output cannot be written;
#   - without a terminal and without --yes, --run and --undo refuse with 2,
#     as --run does on "/" and on what is no folder, nothing moved;
#   - while another Zentabi holds the folder or the journal (its flock), --run
#     and --undo exit 3 and touch nothing; so does --run when its journal
#     cannot be begun;
#   - --run --yes: every row where --list -z said, whole (cmp with a copy
#     taken before), the rows marked fails at their names and told on
#     standard error, exit 1, the journal in the runs folder (yours alone),
#     the log's bytes; --undo --yes: the folder as before, every file with
#     its inode, exit 0; another --undo: nothing to undo, exit 0;
#   - on a terminal (a pty): the count and the question; "n", Ctrl+D and
#     "yes no" move nothing and exit 1, " YES " moves; the undo's question
#     likewise; --no-log writes no log;
#   - two runs of one folder, each waiting at its question on a terminal:
#     the first sorts, the second moves only the file it alone listed, and
#     each --undo takes back its own run's files;
#   - "." as the folder, run from inside it: the log lying there is neither
#     listed nor moved; with the working folder gone, the log goes to the
#     state folder; where neither can take it, the run exits 4;
#   - --index=row on kana, kanji and Latin names: --list's four fields, the
#     run where -z said, its journal in that style, --undo bringing all back;
#   - under ja_JP.SJIS: names in code page 932 (trail bytes 0x5C among them)
#     printed raw, a byte that starts no character escaped, the texts on
#     standard error and in the log in code page 932; run and undo.
#
# usage: cli_test.sh <path to Zentabi> <output folder>
set -uo pipefail

here=$(dirname "$(realpath "$0")")
e2e_name="cli"
# shellcheck source=cli_lib.sh
. "$here/cli_lib.sh"
e2e_arguments "$@"
cli_setup iconv
deadline=$((SECONDS + 100))

src=$root/src       # the hostile folder
start=$root/start   # the working folder: the log goes here
ref=$root/ref       # a copy of src before anything moved
mkdir -p "$src" "$start" || fail "cannot fill $root"

# One row per file, in the plan's order (bytes, ASCII letters folded to
# capitals): the name (printf %b), --list's name, its index folder (%b),
# --list's index folder, the mark moving directly, the mark copying, the
# name in the log (%b: control bytes as \n, \t, \xNN, the rest as is).
table=(
  ' lead space|\ lead\ space| L|\ L||| lead space'
  '-dash|-dash|-D|-D|||-dash'
  '.hidden|.hidden|.H|.H|hidden|hidden|.hidden'
  'a b.txt|a\ b.txt|A|A|||a b.txt'
  'back\\slash|back\\slash|B|B|||back\\slash'
  'beta.txt|beta.txt|B|B|fails|replaces|beta.txt'
  'C|C|C|C|fails|fails|C'
  'cat.txt|cat.txt|C|C|fails|fails|cat.txt'
  'e\033sc|e\033sc|E|E|||e\\x1Bsc'
  'link|link|L|L|||link'
  'new\nline|new\nline|N|N|||new\\nline'
  'tab\there|tab\there|T|T|||tab\\there'
  '\\lead|\\lead|\\L|\\L|||\\lead'
  'あいう.txt|あいう.txt|あ|あ|||あいう.txt'
  '漢字メモ|漢字メモ|漢|漢|||漢字メモ'
  'ｱｲｳ|ｱｲｳ|ｱｲ|ｱｲ|||ｱｲｳ'
  '\xff\xferaw|\377\376raw|\xff\xfe|\377\376|||\xff\xferaw'
)
names=() listed=() indexes=() listed_indexes=() marks=() copy_marks=() logged=()
for row in "${table[@]}"; do
  IFS='|' read -r name list_name index list_index mark copy_mark log_name <<<"$row"
  names+=("$(printf '%b' "$name")")
  listed+=("$list_name")
  indexes+=("$(printf '%b' "$index")")
  listed_indexes+=("$list_index")
  marks+=("$mark")
  copy_marks+=("$copy_mark")
  logged+=("$(printf '%b' "$log_name")")
done

for i in "${!names[@]}"; do
  name=${names[$i]}
  case $name in
    link) ln -s 'a b.txt' "$src/$name" ;;
    # A file of its own, never overwritten by the direct move.
    beta.txt) mkdir "$src/B" && printf 'older beta\n' >"$src/B/$name" && printf 'newer beta\n' >"$src/$name" ;;
    # Its bytes name it, a newline and a NUL among them, then enough to need
    # more than one read.
    *) { printf '%s\0\r\n' "$name" && head -c $((5000 + i * 331)) /dev/urandom; } >"$src/$name" ;;
  esac || fail "cannot create row $i"
done
{ mkdir "$src/sub" && printf 'never listed\n' >"$src/sub/deep.txt"; } || fail "cannot create sub"
# A leading "." hides no folder: it stays where it is, as sub does.
{ mkdir "$src/.hidden-dir" && printf 'inside\n' >"$src/.hidden-dir/inside.txt"; } || fail "cannot create .hidden-dir"
cp -a "$src/." "$ref" || fail "cannot copy $src"
snapshot "$src" inodes >"$root/before.snapshot"

# --list, one line a row; the marks follow the method.
for method in move copy; do
  options=(--list)
  [ $method = copy ] && options+=(--copy-then-delete)
  cli "$start" "${options[@]}" ../src
  [ "$status" -eq 0 ] || fail "--list ($method) exited $status: $(cat "$root/err")"
  for i in "${!names[@]}"; do
    mark=${marks[$i]}
    [ $method = copy ] && mark=${copy_marks[$i]}
    printf '%s\t%s%s\n' "${listed[$i]}" "${listed_indexes[$i]}" "${mark:+$'\t'$mark}"
  done >"$root/expected.list"
  if ! cmp -s "$root/expected.list" "$root/out"; then
    diff -u --label expected --label got "$root/expected.list" "$root/out" >&2
    fail "--list ($method) printed other bytes (- expected, + got)"
  fi
  if [ $method = move ]; then
    summary='ファイル：17 件\n移動できないファイル：3 件\n隠しファイル 1 件も移動されます。\n'
  else
    summary='ファイル：17 件\n移動できないファイル：2 件、置き換えられるファイル：1 件\n隠しファイル 1 件も移動されます。\n'
  fi
  [ "$(cat "$root/err")" = "$(printf '%b' "$summary")" ] || fail "--list ($method) said on standard error: $(cat "$root/err")"
done
# Output that cannot be written is no success.
(cd "$start" && "${cli_env[@]}" "$zentabi" --list ../src </dev/null >/dev/full 2>/dev/null)
[ $? -eq 1 ] || fail "--list into a full device did not exit 1"
log "--list: every name escaped on its line, each method's marks, the counts"

# -z: three fields a row, each ending in NUL, the names as they are.
cli "$start" --list -z ../src
[ "$status" -eq 0 ] || fail "--list -z exited $status"
plan_names=() plan_indexes=() plan_marks=()
while IFS= read -r -d '' name && IFS= read -r -d '' index && IFS= read -r -d '' mark; do
  plan_names+=("$name") plan_indexes+=("$index") plan_marks+=("$mark")
done <"$root/out"
[ "${#plan_names[@]}" -eq "${#names[@]}" ] || fail "--list -z gave ${#plan_names[@]} rows, not ${#names[@]}"
[ "$(tr -cd '\0' <"$root/out" | wc -c)" -eq $((3 * ${#names[@]})) ] || fail "--list -z has other than three fields a row"
for i in "${!names[@]}"; do
  [ "${plan_names[$i]}" = "${names[$i]}" ] || fail "-z row $i names '${plan_names[$i]}', not '${names[$i]}'"
  [ "${plan_indexes[$i]}" = "${indexes[$i]}" ] || fail "-z row $i has index folder '${plan_indexes[$i]}'"
  [ "${plan_marks[$i]}" = "${marks[$i]}" ] || fail "-z row $i has mark '${plan_marks[$i]}', not '${marks[$i]}'"
done
log "--list -z: the raw names, index folders and marks read back"

# Refusals: nothing asked, nothing moved, no journal.
cli "$start" --run ../src
[ "$status" -eq 2 ] || fail "--run without a terminal or --yes exited $status, not 2"
grep -q '^確認する端末がないため、開始しません。' "$root/err" || fail "--run without a terminal said: $(cat "$root/err")"
cli "$start" --run /usr/..
[ "$status" -eq 2 ] || fail "--run on / exited $status, not 2"
[ "$(cat "$root/err")" = 'ルートフォルダ（/）は整理できません。' ] || fail "--run on / said: $(cat "$root/err")"
for target in "$root/nothing" "$src/a b.txt"; do
  cli "$start" --run --yes "$target"
  [ "$status" -eq 2 ] || fail "--run on '$target', no folder, exited $status, not 2"
  grep -q "^フォルダを開けません：$target/\$" "$root/err" || fail "--run on '$target' said: $(cat "$root/err")"
done
same_tree "refusals" "$root/before.snapshot" "$src" inodes
[ "$(journal_count)" -eq 0 ] || fail "a refused run left a journal"
log "refusals: no terminal and no --yes, '/', no folder: 2, nothing moved"

# Another Zentabi holds the folder: the run does not start.
hold "$src"
cli "$start" --run --yes ../src
let_go
[ "$status" -eq 3 ] || fail "--run on a folder another holds exited $status, not 3: $(cat "$root/err")"
grep -q '^このフォルダでは、別の Zentabi が' "$root/err" || fail "--run on a held folder said: $(cat "$root/err")"
same_tree "the held folder" "$root/before.snapshot" "$src" inodes
[ "$(journal_count)" -eq 0 ] || fail "a run that did not start left a journal"

# A journal that cannot be begun (a file stands where the runs folder goes):
# the run does not start, and says why.
{ mkdir -p "$(dirname "$runs")" && { [ ! -d "$runs" ] || rmdir "$runs"; } && printf 'x\n' >"$runs"; } ||
  fail "cannot put a file where the runs folder goes"
cli "$start" --run --yes ../src
rm -f "$runs"
[ "$status" -eq 3 ] || fail "--run with no place for its journal exited $status, not 3: $(cat "$root/err")"
grep -q '^元に戻すための記録を書き込めないため、ファイルを移動しませんでした。$' "$root/err" ||
  fail "--run with no place for its journal said: $(cat "$root/err")"
same_tree "no place for the journal" "$root/before.snapshot" "$src" inodes
[ ! -e "$start/Zentabi.log" ] || fail "a run that did not start wrote a log"
log "held folder, no place for the journal: --run exits 3, nothing moved"

# The run itself.
cli "$start" --run --yes ../src
[ "$status" -eq 1 ] || fail "--run --yes with failing rows exited $status, not 1: $(cat "$root/err")"
expected_top=(sub .hidden-dir)
failed_rows=()
for i in "${!plan_names[@]}"; do
  name=${plan_names[$i]} index=${plan_indexes[$i]}
  if [ "${plan_marks[$i]}" = fails ]; then
    expected_top+=("$name")
    [ -e "$src/$name" ] || [ -L "$src/$name" ] || fail "row $i ('$name'), marked fails, left its name"
    cmp -s "$ref/$name" "$src/$name" || fail "row $i ('$name') was changed"
    failed_rows+=("${listed[$i]}")
    continue
  fi
  expected_top+=("$index")
  [ -e "$src/$name" ] || [ -L "$src/$name" ] && fail "row $i ('$name') is still at its name"
  if [ -L "$ref/$name" ]; then
    [ "$(readlink "$src/$index/$name")" = "$(readlink "$ref/$name")" ] || fail "link '$name' did not move as it is"
  elif [ -d "$ref/$name" ]; then
    diff -r "$ref/$name" "$src/$index/$name" >&2 || fail "folder '$name' did not move whole"
  else
    cmp -s "$ref/$name" "$src/$index/$name" || fail "'$index/$name' is not the file '$name' whole"
  fi
done
cmp -s "$ref/B/beta.txt" "$src/B/beta.txt" || fail "B/beta.txt, which was there first, was changed"
printf '%s\0' "${expected_top[@]}" | sort -zu >"$root/expected.top"
(cd "$src" && find . -mindepth 1 -maxdepth 1 -printf '%P\0' | sort -z) >"$root/got.top"
if ! cmp -s "$root/expected.top" "$root/got.top"; then
  diff -u --label expected --label got <(tr '\0' '\n' <"$root/expected.top") <(tr '\0' '\n' <"$root/got.top") >&2
  fail "the folder holds other than the plan's stayers and index folders (- expected, + got)"
fi
# Each failed row told as "name: reason", in the plan's order, then the summary.
told=$(sed '$d' "$root/err" | sed 's/: .*//')
[ "$told" = "$(printf '%s\n' "${failed_rows[@]}")" ] || fail "standard error tells other than the failed rows: $(cat "$root/err")"
[ "$(tail -n 1 "$root/err")" = '移動したファイル：14 件、失敗したファイル：3 件' ] ||
  fail "the summary line is: $(tail -n 1 "$root/err")"
[ "$(journal_count)" -eq 1 ] || fail "the run left $(journal_count) journals, not 1"
[ "$(stat -c %a "$runs")" = 700 ] || fail "the runs folder is readable by others"
[ "$(stat -c %a "$runs"/*.journal)" = 600 ] || fail "the journal is readable by others"
{
  printf '%s/\r\n' "$src"
  for i in "${!names[@]}"; do
    outcome='ファイルの移動に成功しました。'
    [ "${marks[$i]}" = fails ] && outcome='ファイルの移動に失敗しました。'
    printf 'ファイル名　%s\t作成したフォルダ名　%s\t%s\r\n' "${logged[$i]}" "${indexes[$i]}" "$outcome"
  done
} >"$root/expected.log"
if ! cmp -s "$root/expected.log" "$start/Zentabi.log"; then
  diff -u --label expected --label got <(cat -A "$root/expected.log") <(cat -A "$start/Zentabi.log") >&2
  fail "Zentabi.log differs (- expected, + got)"
fi
log "--run --yes: every row where the plan said, whole; 3 failed rows told; exit 1; the journal; the log"

# Held folder, then held journal: the undo does not start either.
snapshot "$src" inodes >"$root/sorted.snapshot"
for held in "$src" "$runs"/*.journal; do
  hold "$held"
  cli "$start" --undo --yes
  let_go
  [ "$status" -eq 3 ] || fail "--undo with $held held exited $status, not 3: $(cat "$root/err")"
  grep -q '^この整理は今は元に戻せません。' "$root/err" || fail "--undo with $held held said: $(cat "$root/err")"
done
cli "$start" --undo
[ "$status" -eq 2 ] || fail "--undo without a terminal or --yes exited $status, not 2"
same_tree "undo refused" "$root/sorted.snapshot" "$src" inodes
log "held folder or journal: --run and --undo exit 3; without --yes 2; nothing moved"

cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "--undo --yes exited $status: $(cat "$root/err")"
[ "$(tail -n 1 "$root/err")" = '元に戻したファイル：14 件、元に戻せなかったファイル：0 件' ] ||
  fail "the undo's summary is: $(tail -n 1 "$root/err")"
same_tree "undo" "$root/before.snapshot" "$src" inodes
[ "$(grep -ac 'ファイルを元の場所に戻しました。' "$start/Zentabi.log")" -eq 14 ] || fail "the log does not tell 14 files put back"
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "a second --undo exited $status"
[ "$(cat "$root/err")" = '元に戻せる整理はありません。' ] || fail "a second --undo said: $(cat "$root/err")"
log "--undo --yes: every file back with its bytes and inode; then nothing to undo"

# On a terminal.
tty_src=$root/tty
{ mkdir -p "$tty_src/work" && printf 'one\n' >"$tty_src/one.txt" && printf 'two\n' >"$tty_src/two.txt"; } ||
  fail "cannot fill $tty_src"
snapshot "$tty_src" inodes >"$root/tty.snapshot"
journals=$(journal_count)
# What is typed at the question: only y or yes, in any case and spacing, starts.
for input in 'n\n' '\004' 'yes no\n'; do
  on_terminal "$input" "$tty_src/work" --run --no-log ..
  [ "$status" -eq 1 ] || fail "answered '$input', --run exited $status, not 1: $(cat "$root/terminal")"
  grep -q 'ファイル：2 件' "$root/terminal" || fail "the count was not shown before the question: $(cat "$root/terminal")"
  grep -q 'ファイルの移動を開始しますか？ \[y/N\]' "$root/terminal" || fail "no question on the terminal: $(cat "$root/terminal")"
  grep -q '何も移動しませんでした。' "$root/terminal" || fail "answered '$input', the terminal showed: $(cat "$root/terminal")"
  same_tree "answered '$input'" "$root/tty.snapshot" "$tty_src" inodes
done
[ "$(journal_count)" -eq "$journals" ] || fail "answered no, a journal was written"
on_terminal ' YES \n' "$tty_src/work" --run --no-log ..
[ "$status" -eq 0 ] || fail "answered YES, --run exited $status: $(cat "$root/terminal")"
{ [ -f "$tty_src/O/one.txt" ] && [ -f "$tty_src/T/two.txt" ]; } || fail "answered YES, the files did not move"
grep -q '移動したファイル：2 件、失敗したファイル：0 件' "$root/terminal" || fail "answered YES, the terminal showed: $(cat "$root/terminal")"
[ -e "$tty_src/work/Zentabi.log" ] && fail "--no-log wrote a log"
on_terminal 'y\n' "$tty_src/work" --undo --no-log
[ "$status" -eq 0 ] || fail "answered y, --undo exited $status: $(cat "$root/terminal")"
grep -q 'この整理を元に戻しますか？ \[y/N\]' "$root/terminal" || fail "no undo question on the terminal: $(cat "$root/terminal")"
same_tree "undone on a terminal" "$root/tty.snapshot" "$tty_src" inodes
log "on a terminal: n, Ctrl+D, 'yes no' move nothing (1), ' YES ' moves (0), the undo asks too; --no-log writes none"

# Two at once: each lists the folder and waits at its question; the first
# sorts it, the second then finds those files gone and moves only its own.
# Each undo takes back its own run's files.
cross_src=$root/cross
{ mkdir -p "$cross_src" && printf 'one\n' >"$cross_src/one.txt" && printf 'two\n' >"$cross_src/two.txt"; } ||
  fail "cannot fill $cross_src"
snapshot "$cross_src" inodes >"$root/cross.snapshot"
asked() { grep -q 'ファイルの移動を開始しますか？' "$root/$1.terminal"; }
asking first "$start" --run --no-log "$cross_src"
wait_for 30 "the first run's question" asked first
printf 'three\n' >"$cross_src/three.txt" || fail "cannot write $cross_src/three.txt"
asking second "$start" --run --no-log "$cross_src"
wait_for 30 "the second run's question" asked second
grep -q 'ファイル：3 件' "$root/second.terminal" || fail "the second run listed: $(cat "$root/second.terminal")"
answer first 'y\n'
[ "$status" -eq 0 ] || fail "the first run exited $status: $(cat "$root/first.terminal")"
answer second 'y\n'
[ "$status" -eq 1 ] || fail "the second run exited $status, not 1: $(cat "$root/second.terminal")"
grep -q '移動したファイル：1 件、失敗したファイル：2 件' "$root/second.terminal" ||
  fail "the second run told: $(cat "$root/second.terminal")"
{ [ -f "$cross_src/O/one.txt" ] && [ -f "$cross_src/T/two.txt" ] && [ -f "$cross_src/T/three.txt" ]; } ||
  fail "the two runs left: $(cd "$cross_src" && find .)"
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "the second run's undo exited $status: $(cat "$root/err")"
[ "$(tail -n 1 "$root/err")" = '元に戻したファイル：1 件、元に戻せなかったファイル：0 件' ] ||
  fail "the second run's undo told: $(cat "$root/err")"
{ [ -f "$cross_src/three.txt" ] && [ -f "$cross_src/O/one.txt" ] && [ -f "$cross_src/T/two.txt" ]; } ||
  fail "the second run's undo left: $(cd "$cross_src" && find .)"
rm "$cross_src/three.txt" || fail "cannot remove $cross_src/three.txt"
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "the first run's undo exited $status: $(cat "$root/err")"
[ "$(tail -n 1 "$root/err")" = '元に戻したファイル：2 件、元に戻せなかったファイル：0 件' ] ||
  fail "the first run's undo told: $(cat "$root/err")"
same_tree "both undone" "$root/cross.snapshot" "$cross_src" inodes
log "two runs at once: the second moves only its own file; each undo takes back its own run's"

# "." from inside the folder: the log lying there stays.
here_src=$root/here
{ mkdir "$here_src" && printf 'older log\r\n' >"$here_src/Zentabi.log" && printf 'x\n' >"$here_src/x.txt"; } ||
  fail "cannot fill $here_src"
cli "$here_src" --list .
[ "$(cat "$root/out")" = $'x.txt\tX' ] || fail "--list . from inside listed: $(cat "$root/out")"
cli "$here_src" --run --yes .
[ "$status" -eq 0 ] || fail "--run --yes . exited $status: $(cat "$root/err")"
{ [ -f "$here_src/X/x.txt" ] && [ -f "$here_src/Zentabi.log" ] && [ ! -e "$here_src/Z" ]; } ||
  fail "the run from inside moved the wrong things: $(cd "$here_src" && find .)"
[ "$(head -n 1 "$here_src/Zentabi.log")" = "$here_src/"$'\r' ] || fail "the log there is not this run's"
# With the working folder gone, the log goes to the state folder.
{ mkdir "$root/gone" "$root/late" && printf 'l\n' >"$root/late/late.txt"; } || fail "cannot fill $root/late"
(cd "$root/gone" && rmdir "$root/gone" && cli . --run --yes "$root/late")
[ -f "$root/late/L/late.txt" ] || fail "the run from a working folder gone did not move late.txt"
grep -q "^$root/late/"$'\r$' "$root/state/zentabi/Zentabi.log" || fail "the log did not go to the state folder"
log "'.' from inside: the log there neither listed nor moved; working folder gone: the log in the state folder"

# A log that neither the working folder nor the state folder can take (a
# folder stands at its name in both): the files move, the run says so, exit 4.
{ mkdir "$root/logless" "$root/logless-start" "$root/logless-start/Zentabi.log" &&
  printf 'm\n' >"$root/logless/m.txt" && rm -f "$root/state/zentabi/Zentabi.log" &&
  mkdir "$root/state/zentabi/Zentabi.log"; } || fail "cannot fill $root/logless"
cli "$root/logless-start" --run --yes "$root/logless"
rmdir "$root/state/zentabi/Zentabi.log"
[ "$status" -eq 4 ] || fail "--run whose log failed exited $status, not 4: $(cat "$root/err")"
[ -f "$root/logless/M/m.txt" ] || fail "the run whose log failed did not move m.txt"
grep -q '^ログファイルに書き込めませんでした。$' "$root/err" || fail "the run whose log failed said: $(cat "$root/err")"
log "a log no folder can take: the files move, exit 4"

# The row index style on kana, kanji and Latin names: --list's four fields
# (name, row, an empty mark, the reading), the run where it said, its journal
# in that style, and the undo bringing every file back. Each row: the name,
# its row, its reading.
row_src=$root/rows
mkdir -p "$row_src" || fail "cannot make $row_src"
row_table=(
  'がっこう.txt|か行|が'
  'かいぎ.txt|か行|か'
  'カメラ.jpg|か行|カ'
  'ｱｲｳ.txt|あ行|ｱ'
  '東京.txt|た行|トウキョウ'
  '【重要】会議.txt|さ行|ジュウヨウ'
  'をかし.txt|わ行|を'
  'Ａｐｐｌｅ.txt|A|Ａ'
  'apple.txt|A|a'
  '２０２４年.pdf|2|２'
)
for row in "${row_table[@]}"; do
  IFS='|' read -r name index reading <<<"$row"
  printf '%s\n' "$name" >"$row_src/$name" || fail "cannot create '$name'"
  printf '%s\t%s\t\t%s\n' "$name" "$index" "$reading"
done | sort >"$root/expected.list"
snapshot "$row_src" inodes >"$root/rows.snapshot"
for index_option in --index=row '--index row'; do
  # shellcheck disable=SC2086 # the option's words
  cli "$start" --list $index_option "$row_src"
  [ "$status" -eq 0 ] || fail "--list $index_option exited $status: $(cat "$root/err")"
  if ! cmp -s "$root/expected.list" "$root/out"; then
    diff -u --label expected --label got "$root/expected.list" "$root/out" >&2
    fail "--list $index_option printed other bytes (- expected, + got)"
  fi
done
cli "$start" --run --index=row --yes "$row_src"
[ "$status" -eq 0 ] || fail "--run --index=row exited $status: $(cat "$root/err")"
for row in "${row_table[@]}"; do
  IFS='|' read -r name index reading <<<"$row"
  [ "$(cat "$row_src/$index/$name")" = "$name" ] || fail "'$name' is not in '$index'"
done
row_journal=$(find "$runs" -maxdepth 1 -name '*.journal' -newer "$root/rows.snapshot" | head -n 1)
[ "$(head -c 18 "$row_journal")" = "zentabi-journal 6 " ] || fail "the row run's journal is not of version 6"
sed -n 2p "$row_journal" | grep -q ' row #' || fail "the row run's journal does not say its style"
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "--undo of the row run exited $status: $(cat "$root/err")"
same_tree "the row run undone" "$root/rows.snapshot" "$row_src" inodes
log "--index=row: rows and readings listed, the run where they said, a version 6 journal, undo brings all back"

# Shift-JIS.
locales=$root/locales
mkdir -p "$locales"
if ! localedef --no-warnings=ascii -i ja_JP -f SHIFT_JIS "$locales/ja_JP.SJIS" >/dev/null 2>&1; then
  [ -n "${CI:-}" ] && fail "localedef cannot build ja_JP.SJIS (CI must provide it)"
  log "SKIP: localedef cannot build ja_JP.SJIS here (Debian's locales package has its sources)"
  failed=0
  log "PASS in ${SECONDS}s"
  exit 0
fi
cli_locale=(LOCPATH="$locales" LANG=ja_JP.SJIS LC_ALL=ja_JP.SJIS)
sjis=$root/sjis
mkdir -p "$sjis" || fail "cannot make $sjis"
# The name (%b), --list's name (%b), its index folder (%b).
sjis_table=(
  'a b|a\\ b|A'
  'x\x82|x\\202|X'
  '\x81\x40sp|\x81\x40sp|\x81\x40'
  '\x82\xa0\x82\xa2.txt|\x82\xa0\x82\xa2.txt|\x82\xa0'
  '\x83\x5c\x83\x74\x83\x67|\x83\x5c\x83\x74\x83\x67|\x83\x5c'
  '\x95\x5c.txt|\x95\x5c.txt|\x95\x5c'
  '\xb1\xb2\xb3|\xb1\xb2\xb3|\xb1\xb2'
)
sjis_names=() sjis_indexes=()
: >"$root/expected.list"
: >"$root/expected.z"
{
  printf '%s/\r\n' "$sjis"
} >"$root/expected.log"
for row in "${sjis_table[@]}"; do
  IFS='|' read -r name list_name index <<<"$row"
  name=$(printf '%b' "$name") index=$(printf '%b' "$index")
  sjis_names+=("$name") sjis_indexes+=("$index")
  printf '%s\n' "$name" >"$sjis/$name" || fail "cannot create a code page 932 name"
  printf '%b\t%s\n' "$list_name" "$index" >>"$root/expected.list"
  printf '%s\0%s\0\0' "$name" "$index" >>"$root/expected.z"
  printf '%s%s\t%s%s\t%s\r\n' "$(to_cp932 'ファイル名　')" "$name" "$(to_cp932 '作成したフォルダ名　')" "$index" \
    "$(to_cp932 'ファイルの移動に成功しました。')" >>"$root/expected.log"
done
snapshot "$sjis" inodes >"$root/sjis.snapshot"
cli "$start" --list ../sjis
[ "$status" -eq 0 ] || fail "--list under Shift-JIS exited $status"
if ! cmp -s "$root/expected.list" "$root/out"; then
  diff -u --label expected --label got <(od -c "$root/expected.list") <(od -c "$root/out") >&2
  fail "--list under Shift-JIS printed other bytes (- expected, + got)"
fi
cmp -s "$root/err" <(to_cp932 $'ファイル：7 件\n') || fail "--list's count is not in code page 932: $(od -c "$root/err")"
cli "$start" --list -z ../sjis
cmp -s "$root/expected.z" "$root/out" || fail "--list -z under Shift-JIS gave other bytes: $(od -c "$root/out")"
cli "$start" --run --yes ../sjis
[ "$status" -eq 0 ] || fail "--run under Shift-JIS exited $status: $(iconv -f CP932 -t UTF-8 "$root/err")"
cmp -s "$root/err" <(to_cp932 $'移動したファイル：7 件、失敗したファイル：0 件\n') ||
  fail "the run's summary is not in code page 932: $(od -c "$root/err")"
for i in "${!sjis_names[@]}"; do
  [ "$(cat "$sjis/${sjis_indexes[$i]}/${sjis_names[$i]}")" = "${sjis_names[$i]}" ] ||
    fail "Shift-JIS row $i is not in its index folder"
done
if ! cmp -s "$root/expected.log" "$start/Zentabi.log"; then
  diff -u --label expected --label got <(od -c "$root/expected.log") <(od -c "$start/Zentabi.log") >&2
  fail "the Shift-JIS run's log differs (- expected, + got)"
fi
cli "$start" --undo --yes
[ "$status" -eq 0 ] || fail "--undo under Shift-JIS exited $status: $(iconv -f CP932 -t UTF-8 "$root/err")"
cmp -s "$root/err" <(to_cp932 $'元に戻したファイル：7 件、元に戻せなかったファイル：0 件\n') ||
  fail "the undo's summary is not in code page 932: $(od -c "$root/err")"
same_tree "undo under Shift-JIS" "$root/sjis.snapshot" "$sjis" inodes
log "Shift-JIS: names raw, a lone lead byte escaped, texts and log in code page 932; run and undo"
# The row style reads code page 932 names and writes its rows and readings in it.
sjis_rows=$root/sjis-rows
mkdir -p "$sjis_rows" || fail "cannot make $sjis_rows"
: >"$root/expected.list"
for row in 'がっこう.txt|か行|が' '東京.txt|た行|トウキョウ' 'ｱｲｳ.txt|あ行|ｱ'; do
  IFS='|' read -r name index reading <<<"$row"
  : >"$sjis_rows/$(to_cp932 "$name")" || fail "cannot create '$name' in code page 932"
  printf '%s\t%s\t\t%s\n' "$(to_cp932 "$name")" "$(to_cp932 "$index")" "$(to_cp932 "$reading")" >>"$root/expected.list"
done
sort -o "$root/expected.list" "$root/expected.list"
cli "$start" --list --index=row "$sjis_rows"
if ! cmp -s "$root/expected.list" "$root/out"; then
  diff -u --label expected --label got <(od -c "$root/expected.list") <(od -c "$root/out") >&2
  fail "--list --index=row under Shift-JIS printed other bytes (- expected, + got)"
fi
log "Shift-JIS: the row style's rows and readings in code page 932"

failed=0
log "PASS in ${SECONDS}s"
