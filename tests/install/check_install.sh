#!/usr/bin/env bash
# Installs a built tree into a temporary prefix with `cmake --install` and
# checks that a desktop finds the program: the program in bin/, its .desktop
# entry in share/applications naming that program and an icon that is
# installed, the icon as XPM and as a 32x32 PNG in the hicolor theme. The
# entry is validated by desktop-file-validate where that tool is installed,
# and under CI (CI set), where it must be.
#
# usage: check_install.sh <build folder> <source folder>
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <build folder> <source folder>" >&2
  exit 2
fi
build=$1
source=$2

fail() {
  echo "install: FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-install.XXXXXX") || fail "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

program=$prefix/bin/Zentabi
entry=$prefix/share/applications/zentabi.desktop
pixmap=$prefix/share/pixmaps/zentabi.xpm
png=$prefix/share/icons/hicolor/32x32/apps/zentabi.png

[ -x "$program" ] || fail "no program at bin/Zentabi"
[ -f "$entry" ] || fail "no share/applications/zentabi.desktop"
cmp -s "$source/res/Zentabi.xpm" "$pixmap" || fail "share/pixmaps/zentabi.xpm is not the program's icon"
[ -f "$png" ] || fail "no share/icons/hicolor/32x32/apps/zentabi.png"

# A PNG's signature, then the IHDR chunk with width and height: 32 by 32.
signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || fail "zentabi.png is not a PNG"
size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 0 32 0 0 0 32" ] || fail "zentabi.png is not 32x32 (IHDR size bytes: $size)"

# The keys a menu reads, in the [Desktop Entry] group.
value() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$entry" | head -n 1; }
[ "$(value 'Type')" = Application ] || fail "Type is not Application"
[ "$(value 'Name')" = Zentabi ] || fail "Name is not Zentabi"
[ "$(value 'Name\[ja\]')" = Zentabi ] || fail "Name[ja] is not Zentabi"
[ -n "$(value 'Comment\[ja\]')" ] || fail "no Japanese comment"
[ "$(value 'Categories')" = "Utility;FileTools;" ] || fail "Categories are not Utility;FileTools;"
# Exec and Icon name what was installed.
[ -x "$prefix/bin/$(value 'Exec')" ] || fail "Exec=$(value 'Exec') is not the installed program"
icon=$(value 'Icon')
[ -f "$prefix/share/icons/hicolor/32x32/apps/$icon.png" ] || fail "Icon=$icon names no installed PNG icon"
[ -f "$prefix/share/pixmaps/$icon.xpm" ] || fail "Icon=$icon names no installed XPM icon"

if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || echo "install: desktop-file-validate: $report"
elif [ -n "${CI:-}" ]; then
  # CI's machine has every package the set-up installs: a missing one fails.
  fail "desktop-file-validate is not installed (desktop-file-utils); the entry cannot be validated"
else
  echo "install: desktop-file-validate is not installed; the entry was not validated by it"
fi
echo "install: PASS"
