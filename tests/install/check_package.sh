#!/usr/bin/env bash
# The Debian package as a user gets it: checks the built
# zentabi_<version>_<arch>.deb (its name, fields and files, lintian with no
# error), installs it with apt-get, runs the end-to-end test against the
# installed program started by its desktop entry's Exec line with a folder,
# runs the installed program's --list, --run and --undo with no display, its
# bash completion from where it is installed,
# validates the installed desktop entry and AppStream metadata, asks xdg-mime
# for the folder opener in a clean home before and after, then purges the
# package and checks that none of its files is left.
#
# It purges only what it installed: where dpkg knows a zentabi package in any
# state, or a file of the package is on the system already, it stops before
# installing anything. What was there could not be put back as it was (that
# would take the package it came from), so it is left alone. DPKG_ROOT, as
# dpkg takes it, names the system looked at; the check itself runs only on
# the running system.
#
# usage: check_package.sh <build folder> [<output folder>]
# Root only (it installs and purges the package): make check-package, which
# CI runs; make package builds the .deb alone, as any user.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build folder> [<output folder>]" >&2
  exit 2
fi
build=$(realpath "$1")
out=${2:-$build/test-output}
source=$(realpath "$(dirname "$0")/../..")

fail() {
  echo "package: FAIL: $*" >&2
  exit 1
}
log() { echo "package: $*"; }

version=$(sed -n 's/^project(Zentabi VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb=$build/zentabi_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb (make package builds it)"

# Stops where installing and purging the package would change or remove
# something this check did not put there.
refuse_beside_another_install() {
  local state path owner
  state=$(dpkg-query -W -f='${db:Status-Status}' zentabi 2>/dev/null)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    fail "a zentabi package is on this system already (dpkg: $state). This check installs the package and purges it at the end, so it leaves that one alone and stops: purge it first (apt-get purge zentabi) or run the check on another machine"
  fi
  while IFS= read -r path; do
    [ -e "${DPKG_ROOT:-}$path" ] || [ -L "${DPKG_ROOT:-}$path" ] || continue
    owner=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/: .*//p')
    owner=${owner:+from the package $owner}
    fail "$path is on this system already (${owner:-installed by no package}). Installing the package would replace it and purging it would delete it, so the check stops: remove it first or run the check on another machine"
  done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|')
}
refuse_beside_another_install
[ -z "${DPKG_ROOT:-}" ] || fail "DPKG_ROOT is set: the package is installed and purged on the running system only"

[ "$(id -u)" -eq 0 ] || fail "installs and purges the package: run as root"
for tool in dpkg-deb lintian apt-get file xdg-mime desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-package.XXXXXX") || fail "cannot create a temporary folder"
installing=0
purged=0
# Only the package this check began to install is purged on a failure.
cleanup() {
  [ "$installing" -eq 1 ] && [ "$purged" -eq 0 ] && dpkg-query -W zentabi >/dev/null 2>&1 &&
    apt-get purge -y -qq zentabi >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# The package's fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zentabi ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section is $(field Section), not utils"
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)', not qt6-wayland"
# dpkg-shlibdeps names the libraries the program links.
depends=$(field Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libicu72; do
  [[ "$depends" == *"$library "* || "$depends" == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
log "$(field Package) $(field Version) $(field Architecture), Depends: $depends"

# The package's files.
app_id=org.example.zentabi.Zentabi
files=(/usr/bin/Zentabi /usr/share/applications/zentabi.desktop
  "/usr/share/metainfo/$app_id.metainfo.xml" /usr/share/pixmaps/zentabi.xpm
  /usr/share/icons/hicolor/scalable/apps/zentabi.svg
  /usr/share/doc/zentabi/copyright /usr/share/doc/zentabi/changelog.gz
  /usr/share/doc/zentabi/Zentabi.html /usr/share/man/man1/Zentabi.1.gz
  /usr/share/bash-completion/completions/Zentabi)
for n in 16 24 32 48 64 128 256; do files+=("/usr/share/icons/hicolor/${n}x$n/apps/zentabi.png"); done
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | sort >"$work/contents" ||
  fail "cannot list the package's files"
for f in "${files[@]}"; do
  grep -qx "$f" "$work/contents" || fail "the package has no $f"
done
# The manual page names the help page where this package puts it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/Zentabi.1.gz | gzip -dc |
  grep -qx '\.I /usr/share/doc/zentabi/Zentabi\.html' || fail "the manual page does not name /usr/share/doc/zentabi/Zentabi.html"
outside=$(grep -v -e '^/usr$' -e '^/usr/' "$work/contents" | grep -vx '/\?')
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

# lintian: no error. Its warnings and notes are printed; doc/checks.md lists the
# warnings left and why.
lintian --info "$deb" >"$work/lintian" 2>&1
lintian_status=$?
sed 's/^/package: lintian: /' "$work/lintian"
! grep -q '^E: ' "$work/lintian" || fail "lintian reports errors"
[ "$lintian_status" -le 1 ] || fail "lintian could not check the package (status $lintian_status)"

# What a user's xdg-mime names for folders, in a clean home.
folder_opener() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  env -i PATH="$PATH" HOME="$home" xdg-mime query default inode/directory 2>&1
}
opener_before=$(folder_opener)

# Once more: lintian took a while.
refuse_beside_another_install
log "installing $deb"
installing=1
apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "apt-get install failed"
}
dpkg -L zentabi | sort >"$work/installed" || fail "dpkg -L zentabi failed"
# The purge is checked against this list: the completion file must be on it.
grep -qx /usr/share/bash-completion/completions/Zentabi "$work/installed" ||
  fail "dpkg -L does not list /usr/share/bash-completion/completions/Zentabi"

opener_after=$(folder_opener)
log "xdg-mime query default inode/directory: before '$opener_before', after '$opener_after'"
if [ -n "$opener_before" ]; then
  [ "$opener_after" = "$opener_before" ] || fail "installing made '$opener_after' the folder opener instead of '$opener_before'"
else
  # No program for folders on this machine: Zentabi is now the only one.
  [ "$opener_after" = zentabi.desktop ] || fail "xdg-mime names '$opener_after' for folders"
fi
# desktop-file-utils' trigger registered the entry for folders.
grep -q '^inode/directory=.*zentabi\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the installed entry is not in /usr/share/applications/mimeinfo.cache"

# The installed files: stripped, valid, and named by the entry.
file -L /usr/bin/Zentabi | grep -q ', stripped' || fail "/usr/bin/Zentabi is not stripped: $(file -L /usr/bin/Zentabi)"
entry=/usr/share/applications/zentabi.desktop
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || log "desktop-file-validate: $report"
report=$(appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
  fail "appstreamcli validate: $report"
! grep -q '^[EW]:' <<<"$report" || fail "appstreamcli validate: $report"
log "appstreamcli validate: $(tail -n 1 <<<"$report")"

# The installed program, started as a file manager starts it on a folder.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/{s/^Exec=//p}' "$entry" | head -n 1)
log "end to end through Exec=$exec_line"
ZENTABI_E2E_EXEC=$exec_line PATH=/usr/bin:$PATH "$source/tests/e2e/run_e2e.sh" /usr/bin/Zentabi "$out" ||
  fail "the end-to-end test failed against the installed program"

# Without a window, as over ssh or from a timer: no display, a home of its
# own, --yes where no terminal asks. The log goes to the working folder.
cli=$work/cli
mkdir -p "$cli/home" "$cli/start" "$cli/folder/sub"
for name in apple.txt 'b c.txt' あいう.txt; do printf '%s\n' "$name" >"$cli/folder/$name"; done
zentabi() {
  (cd "$cli/start" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$cli/home" XDG_STATE_HOME="$cli/home/state" \
    XDG_DATA_HOME="$cli/home/data" LC_ALL=C.UTF-8 /usr/bin/Zentabi "$@" </dev/null)
}
zentabi --list "$cli/folder" >"$cli/plan" 2>"$cli/list.err"
status=$?
[ "$status" -eq 0 ] || fail "--list exited $status: $(cat "$cli/list.err")"
printf 'apple.txt\tA\nb\\ c.txt\tB\nあいう.txt\tあ\n' >"$cli/plan.expected"
cmp -s "$cli/plan" "$cli/plan.expected" || fail "--list wrote $(od -c "$cli/plan"), not $(od -c "$cli/plan.expected")"
grep -q 'ファイル：3 件' "$cli/list.err" || fail "--list did not count 3 files on standard error: $(cat "$cli/list.err")"
zentabi --run --yes "$cli/folder" >"$cli/run.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "--run --yes exited $status: $(cat "$cli/run.out")"
for moved in A/apple.txt 'B/b c.txt' あ/あいう.txt; do
  if [ ! -f "$cli/folder/$moved" ] || [ -e "$cli/folder/${moved#*/}" ]; then
    fail "--run --yes did not move ${moved#*/} to $moved"
  fi
done
grep -q 'あいう.txt' "$cli/start/Zentabi.log" 2>/dev/null || fail "--run wrote no run log in its working folder"
zentabi --undo --yes >"$cli/undo.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "--undo --yes exited $status: $(cat "$cli/undo.out")"
left=$(find "$cli/folder" -mindepth 1 -printf '%P\n' | LC_ALL=C sort | paste -sd '|')
[ "$left" = 'apple.txt|b c.txt|sub|あいう.txt' ] || fail "--undo --yes left $left"
log "without a window: --list, --run --yes, --undo --yes"

# The installed completion file, where bash-completion finds it.
[ "$(stat -c %a /usr/share/bash-completion/completions/Zentabi)" = 644 ] ||
  fail "/usr/share/bash-completion/completions/Zentabi's mode is not 644"
"$source/tests/install/check_bash_completion.sh" /usr/share/bash-completion/completions/Zentabi ||
  fail "the installed bash completion does not complete"

log "purging"
apt-get purge -y -qq zentabi >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log" >&2
  fail "apt-get purge failed"
}
purged=1
! dpkg-query -W zentabi >/dev/null 2>&1 || fail "dpkg still knows zentabi after the purge"
# Every file gone; a folder left only where it is another package's or holds
# another's files.
while IFS= read -r path; do
  if [ -L "$path" ] || [ -f "$path" ]; then
    fail "$path is left after the purge"
  elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
    fail "the empty folder $path is left after the purge"
  fi
done <"$work/installed"
! grep -q 'zentabi' /usr/share/applications/mimeinfo.cache 2>/dev/null ||
  fail "mimeinfo.cache still names zentabi.desktop after the purge"
log "PASS"
