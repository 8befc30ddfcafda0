#!/usr/bin/env bash
# The help page and the manual page, built and installed: the help page lies
# beside the built program (where F1 looks first) and, installed, where F1
# looks from bin/ (../share/doc/zentabi/); it is one self-contained Japanese
# UTF-8 page. The manual page is in share/man/man1 and has the sections a
# manual page needs, with the built program's version; its FILES name every
# file and folder the program writes.
#
# usage: check_docs_install.sh <build folder> <version>
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <build folder> <version>" >&2
  exit 2
fi
build=$1
version=$2

fail() {
  echo "docs: FAIL: $*" >&2
  exit 1
}

# In /tmp whatever TMPDIR says: the installed manual page names the help
# page below the prefix, and groff cannot fit a long path in its line. It
# only installs files there.
work=$(mktemp -d /tmp/zentabi-docs.XXXXXX) || fail "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

[ -f "$build/Zentabi.html" ] || fail "no Zentabi.html beside the built program"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

help=$prefix/bin/../share/doc/zentabi/Zentabi.html
[ -f "$help" ] || fail "no share/doc/zentabi/Zentabi.html"
cmp -s "$build/Zentabi.html" "$help" || fail "the installed help page is not the built one"
iconv -f UTF-8 -t UTF-8 "$help" >/dev/null 2>&1 || fail "the help page is not UTF-8"
grep -q '<html lang="ja">' "$help" || fail "the help page is not marked Japanese"
grep -qi '<meta charset="utf-8">' "$help" || fail "the help page does not say it is UTF-8"
# Self-contained: nothing fetched from elsewhere.
if grep -Eqi '(src|href)="(https?:|//|[^#"])' "$help"; then
  fail "the help page refers to other files: $(grep -Eoi '(src|href)="[^#"][^"]*"' "$help" | head -n 3)"
fi

manual=$prefix/share/man/man1/Zentabi.1
[ -f "$manual" ] || fail "no share/man/man1/Zentabi.1"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT 'EXIT STATUS' FILES EXAMPLES 'SEE ALSO'; do
  grep -q "^\.SH $section\$" "$manual" || fail "the manual page has no $section section"
done
grep -q "^\.TH ZENTABI 1 .*\"Zentabi $version\"" "$manual" || fail "the manual page does not carry version $version"
# The run log (in the start folder, else the state folder), the journals, the
# trashes and the backup folders, each as an entry of FILES; and where the
# package puts the bash completion.
files=$(sed -n '/^\.SH FILES$/,/^\.SH /{/^\.TP$/{n;p}}' "$manual" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
for written in '^\.I Zentabi\.log$' '^\.I \$XDG_STATE_HOME/zentabi/Zentabi\.log$' \
  'zentabi/runs/run-.*\.journal' '^\.I \$XDG_DATA_HOME/Trash$' '\.Trash/.*\.Trash-' '\.zentabi-replaced-' \
  '^\.I /usr/share/bash-completion/completions/Zentabi$'; do
  grep -q -- "$written" <<<"$files" || fail "the manual page's FILES have no entry matching $written: $files"
done
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
fi
echo "docs: PASS"
