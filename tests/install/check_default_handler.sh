#!/usr/bin/env bash
# Installing Zentabi offers it for folders ("Open with") without making it
# the program that opens them. With no default chosen in a mimeapps.list,
# xdg-mime (and GLib alike) takes the first entry of the folder type's line
# in mimeinfo.cache, which update-desktop-database writes sorted by name;
# without a cache, xdg-mime takes the entry with the highest
# InitialPreference, the first found on a tie. So the entry's file name
# decides, and zentabi.desktop sorts after every file manager's.
#
# Each case: a clean home and one applications folder holding a stand-in of
# a file manager's entry under its real name, as Debian installs it; the
# default for inode/directory is asked before Zentabi's installed entry is
# put beside it and after, with and without the cache. With no file manager
# at all, Zentabi is the only program that can open a folder and is named.
#
# usage: check_default_handler.sh <build folder>
# Exits 77 (skipped) where xdg-mime or update-desktop-database is missing,
# except under CI (CI set), where both must be installed.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <build folder>" >&2
  exit 2
fi
build=$1

fail() {
  echo "default handler: FAIL: $*" >&2
  exit 1
}

for tool in xdg-mime update-desktop-database; do
  if ! command -v "$tool" >/dev/null; then
    [ -n "${CI:-}" ] && fail "$tool is not installed (xdg-utils, desktop-file-utils)"
    echo "default handler: $tool is not installed; skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-default.XXXXXX") || fail "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT
if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi
entries=("$work"/prefix/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
  fail "expected one installed desktop entry, found: ${entries[*]}"
fi
ours=${entries[0]}
grep -qx 'MimeType=inode/directory;' "$ours" || fail "$(basename "$ours") does not offer itself for folders"

# query_default APPLICATIONS: what xdg-mime names for folders in a clean
# home whose only system data folder holds APPLICATIONS, on no known desktop.
query_default() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$work/data/${1}"
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CONFIG_DIRS="$work/etc-xdg" \
    XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$work/data/$1" \
    xdg-mime query default inode/directory 2>&1
}

# case NAME FILE_MANAGER: FILE_MANAGER is the stand-in's desktop file name,
# empty for none. Zentabi goes in after the first question.
check_case() {
  local name=$1 manager=$2 apps=$work/data/$1/applications before without_cache after
  mkdir -p "$apps"
  if [ -n "$manager" ]; then
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%U\nMimeType=inode/directory;\n' \
      "$manager" >"$apps/$manager"
    update-desktop-database "$apps" || fail "$name: update-desktop-database failed"
  fi
  before=$(query_default "$1")
  cp "$ours" "$apps/"
  # Before any cache is rebuilt (a package installed where no trigger runs).
  without_cache=$(rm -f "$apps/mimeinfo.cache" && query_default "$1")
  update-desktop-database "$apps" || fail "$name: update-desktop-database failed"
  grep -q "^inode/directory=.*$(basename "$ours")" "$apps/mimeinfo.cache" ||
    fail "$name: the cache does not list Zentabi for folders"
  after=$(query_default "$1")
  echo "default handler: $name: before '$before', after '$after' (without the cache '$without_cache')"
  if [ -n "$manager" ]; then
    [ "$before" = "$manager" ] || fail "$name: before installing, xdg-mime named '$before', not $manager"
    [ "$without_cache" = "$manager" ] || fail "$name: without the cache Zentabi took folders from $manager"
    [ "$after" = "$manager" ] || fail "$name: installing Zentabi made '$after' the default for folders"
  else
    [ -z "$before" ] || fail "$name: with no program for folders xdg-mime named '$before'"
    [ "$after" = "$(basename "$ours")" ] || fail "$name: Zentabi alone is not named for folders but '$after'"
  fi
}

# Debian 12's file managers, by the names their packages install.
check_case nautilus org.gnome.Nautilus.desktop
check_case dolphin org.kde.dolphin.desktop
check_case thunar thunar.desktop
check_case pcmanfm pcmanfm.desktop
check_case pcmanfm-qt pcmanfm-qt.desktop
check_case nemo nemo.desktop
check_case caja caja-folder-handler.desktop
check_case none ""
echo "default handler: PASS"
