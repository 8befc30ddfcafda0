#!/bin/bash
# real_home.sh record|compare FILE BUILD_DIR [FOLDER...]: the places of the real home of
# whoever runs the tests where Zentabi would write (the home trash, the state
# folder, a log in the home itself) and the trashes of the file systems that
# /tmp and the build tree lie on, listed entry by entry. record writes the
# list to FILE before any test; compare, after every test, fails when the
# list is no longer the same, naming what changed. Each test runs with a home
# of its own in the build tree, so the list must not change. record also
# makes the FOLDERs of that home (a runtime folder the user's alone, as Qt
# wants it).
set -u
mode=${1:-}
file=${2:-}
build=${3:-}
if [ -z "$file" ] || [ -z "$build" ] || { [ "$mode" != record ] && [ "$mode" != compare ]; }; then
  echo "usage: $0 record|compare <file> <build folder>" >&2
  exit 2
fi

uid=$(id -u)
# The password database's home: HOME is the tests' own here.
home=$(getent passwd "$uid" | cut -d: -f6)

places() {
  local top
  if [ -n "$home" ]; then
    printf '%s\n' "$home/.local/share/Trash" "$home/.local/state/zentabi" "$home/Zentabi.log"
  fi
  for top in $(stat -c %m /tmp "$build" | sort -u); do
    top=${top%/}
    printf '%s\n' "$top/.Trash-$uid" "$top/.Trash/$uid"
  done
}

listing() {
  local place
  places | while IFS= read -r place; do
    if [ -e "$place" ] || [ -L "$place" ]; then
      # Name, type, size, inode and modification time of every entry.
      find "$place" -printf '%p\t%y\t%s\t%i\t%T@\n' 2>/dev/null | LC_ALL=C sort
    else
      printf '%s\tabsent\n' "$place"
    fi
  done
}

if [ "$mode" = record ]; then
  mkdir -p "$(dirname "$file")" "${@:4}" || exit 1
  # The second user's tests reach their folders below it, also in a build
  # tree whose state folder an older run made the user's alone.
  chmod 755 "$(dirname "$file")" || exit 1
  for folder in "${@:4}"; do
    [ "${folder##*/}" != runtime ] || chmod 700 "$folder" || exit 1
  done
  listing >"$file" || exit 1
  echo "real home: $(places | paste -sd ' ') recorded"
  exit 0
fi
[ -f "$file" ] || {
  echo "real home: nothing recorded at $file" >&2
  exit 1
}
now=$(listing)
if ! changed=$(diff "$file" - <<<"$now"); then
  echo "real home: the tests left something in the real home of uid $uid or a file system's trash:" >&2
  printf '%s\n' "$changed" >&2
  exit 1
fi
echo "real home: unchanged"
