#!/usr/bin/env bash
# Installs a built tree into a temporary prefix with `cmake --install` and
# checks that a desktop finds the program: the program in bin/, its .desktop
# entry in share/applications naming that program (with a folder) and an icon
# that is installed, offered for folders; the icon as XPM, as the scalable
# SVG and as PNGs at every size in the hicolor theme, the 32 px one the XPM's
# very pixels; the AppStream metadata naming the entry; Debian's copyright;
# the bash completion file.
# The installed program holds none of the tests' doubles (nm). A launcher
# starts the program from the entry, also where PATH does not hold the prefix
# and its path needs quoting, where gio is installed.
# The entry is validated by desktop-file-validate, the metadata by
# appstreamcli (no errors, no warnings), and the PNG compared by ImageMagick
# where those tools are installed, and under CI (CI set), where they must be.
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
# Laid out as a system is, so that appstreamcli can look at it as a whole.
prefix=$work/root/usr

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

program=$prefix/bin/Zentabi
entry=$prefix/share/applications/zentabi.desktop
pixmap=$prefix/share/pixmaps/zentabi.xpm
icons=$prefix/share/icons/hicolor
svg=$icons/scalable/apps/zentabi.svg
app_id=org.example.zentabi.Zentabi
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
copyright=$prefix/share/doc/zentabi/copyright
sizes=(16 24 32 48 64 128 256)

[ -x "$program" ] || fail "no program at bin/Zentabi"
# The tests' doubles never ship: the program links no test support.
nm -C "$program" >"$work/symbols" || fail "nm cannot read bin/Zentabi"
grep -q 'zentabi::RunSort' "$work/symbols" || fail "nm shows no engine in bin/Zentabi: the check below would prove nothing"
if grep -E 'FaultyFileSystem|RecordingFileSystem|zentabi::testing::' "$work/symbols" | head -3 >"$work/doubles" &&
  [ -s "$work/doubles" ]; then
  cat "$work/doubles" >&2
  fail "bin/Zentabi holds test doubles"
fi
[ -f "$entry" ] || fail "no share/applications/zentabi.desktop"
cmp -s "$source/res/Zentabi.xpm" "$pixmap" || fail "share/pixmaps/zentabi.xpm is not the program's icon"
cmp -s "$source/res/zentabi.svg" "$svg" || fail "hicolor/scalable/apps/zentabi.svg is not the program's icon"
[ -f "$metainfo" ] || fail "no share/metainfo/$app_id.metainfo.xml"
[ -s "$copyright" ] || fail "no share/doc/zentabi/copyright"
# Where bash-completion's loader looks for it, by the command's name; read, not run.
completion=$prefix/share/bash-completion/completions/Zentabi
cmp -s "$source/res/completion/Zentabi" "$completion" ||
  fail "share/bash-completion/completions/Zentabi is not the program's completion file"
[ "$(stat -c %a "$completion")" = 644 ] || fail "the completion file's mode is $(stat -c %a "$completion"), not 644"

# A PNG's signature, then the IHDR chunk with width and height.
for n in "${sizes[@]}"; do
  png=$icons/${n}x$n/apps/zentabi.png
  [ -f "$png" ] || fail "no share/icons/hicolor/${n}x$n/apps/zentabi.png"
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "${n}x$n/apps/zentabi.png is not a PNG"
  size=$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  [ "$size" = "$n $n" ] || fail "${n}x$n/apps/zentabi.png is not ${n}x$n (IHDR width and height: $size)"
done
# Drawn on the XPM's grid, the SVG at 32 px is the XPM, pixel for pixel.
if command -v compare >/dev/null; then
  differing=$(compare -metric AE "$pixmap" "$icons/32x32/apps/zentabi.png" null: 2>&1)
  [ "$differing" = 0 ] || fail "the 32x32 PNG differs from the XPM in $differing pixels"
elif [ -n "${CI:-}" ]; then
  fail "compare is not installed (imagemagick); the 32x32 PNG cannot be compared with the XPM"
else
  echo "install: compare is not installed; the 32x32 PNG was not compared with the XPM"
fi

# The keys a menu reads, in the [Desktop Entry] group.
value() { sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$entry" | head -n 1; }
[ "$(value 'Type')" = Application ] || fail "Type is not Application"
[ "$(value 'Name')" = Zentabi ] || fail "Name is not Zentabi"
[ "$(value 'Name\[ja\]')" = Zentabi ] || fail "Name[ja] is not Zentabi"
[ -n "$(value 'Comment\[ja\]')" ] || fail "no Japanese comment"
[ "$(value 'Categories')" = "Utility;FileTools;" ] || fail "Categories are not Utility;FileTools;"
# Exec and Icon name what was installed; a file manager hands Exec a folder.
# Exec and TryExec name the program by its full path: PATH need not hold the
# prefix's bin/ (a TryExec that PATH cannot find hides the entry).
exec_line=$(value 'Exec')
[ "$exec_line" = "$program %f" ] || fail "Exec is '$exec_line', not '$program %f'"
try_exec=$(value 'TryExec')
[ "$try_exec" = "$program" ] || fail "TryExec is '$try_exec', not '$program'"
[ "$(value 'MimeType')" = "inode/directory;" ] || fail "MimeType is not inode/directory;"
icon=$(value 'Icon')
for n in "${sizes[@]}"; do
  [ -f "$icons/${n}x$n/apps/$icon.png" ] || fail "Icon=$icon names no installed ${n}x$n PNG icon"
done
[ -f "$icons/scalable/apps/$icon.svg" ] || fail "Icon=$icon names no installed SVG icon"
[ -f "$prefix/share/pixmaps/$icon.xpm" ] || fail "Icon=$icon names no installed XPM icon"

# The metadata names the entry and the icon, and carries the version.
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metadata's id is not $app_id"
grep -q '<launchable type="desktop-id">zentabi.desktop</launchable>' "$metainfo" ||
  fail "the metadata's launchable is not zentabi.desktop"
grep -q "<icon type=\"stock\">$icon</icon>" "$metainfo" || fail "the metadata's icon is not $icon"
version=$(sed -n 's/^project(Zentabi VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"

if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || echo "install: desktop-file-validate: $report"
elif [ -n "${CI:-}" ]; then
  # CI's machine has every package the set-up installs: a missing one fails.
  fail "desktop-file-validate is not installed (desktop-file-utils); the entry cannot be validated"
else
  echo "install: desktop-file-validate is not installed; the entry was not validated by it"
fi
if command -v appstreamcli >/dev/null; then
  # Errors fail the validation; warnings are reported but do not: both fail here.
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
  ! grep -q '^[EW]:' <<<"$report" || fail "appstreamcli validate: $report"
  echo "install: appstreamcli validate: $(tail -n 1 <<<"$report")"
  # The tree as a whole: the launchable and the icon the metadata names.
  report=$(appstreamcli validate-tree --no-net "$work/root" 2>&1) || fail "appstreamcli validate-tree: $report"
  ! grep -q '^ *[EW]:' <<<"$report" || fail "appstreamcli validate-tree: $report"
elif [ -n "${CI:-}" ]; then
  fail "appstreamcli is not installed (appstream); the metadata cannot be validated"
else
  echo "install: appstreamcli is not installed; the metadata was not validated by it"
fi

# A launcher (GLib's, as file managers and menus use it) starts the installed
# program from its entry with the folder, where PATH holds no part of the
# prefix and the prefix's path holds what Exec must quote. The program there
# is a stand-in that tells how it was started, in a file it writes whole.
if command -v gio >/dev/null; then
  # Not a backslash: cmake --install cannot take one in a prefix.
  odd=$work/odd\ prefix\ \'1\'\ \$\(2\)\ \"3\"\ \`4\`/usr
  if ! cmake --install "$build" --prefix "$odd" >"$work/install-odd.log" 2>&1; then
    cat "$work/install-odd.log" >&2
    fail "cmake --install into '$odd' failed"
  fi
  odd_entry=$odd/share/applications/zentabi.desktop
  if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$odd_entry" 2>&1) || fail "desktop-file-validate, prefix '$odd': $report"
  fi
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"$ZENTABI_STARTED.new" && mv "$ZENTABI_STARTED.new" "$ZENTABI_STARTED"\n' \
    >"$odd/bin/Zentabi"
  folder="$work/a folder"
  mkdir "$folder"
  env -i PATH=/usr/bin:/bin HOME="$work" ZENTABI_STARTED="$work/started" \
    gio launch "$odd_entry" "$folder" >"$work/gio.log" 2>&1 || fail "gio launch: $(cat "$work/gio.log")"
  # gio returns once the program is spawned; the wait is bounded.
  for _ in $(seq 300); do
    [ -e "$work/started" ] && break
    sleep 0.1
  done
  started=$(cat "$work/started" 2>/dev/null) || fail "the program the entry names did not start"
  [ "$started" = "$(printf '%s\n%s' "$odd/bin/Zentabi" "$folder")" ] ||
    fail "the entry started '$started', not '$odd/bin/Zentabi' with '$folder'"
  echo "install: gio launch started the installed program with the folder, prefix '$odd'"
else
  echo "install: gio is not installed (libglib2.0-bin); the entry was not launched"
fi
echo "install: PASS"
