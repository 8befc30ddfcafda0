#!/usr/bin/env bash
# make check-package removes nothing it did not install: check_package.sh
# stops before it installs anything where dpkg knows a zentabi package in any
# state but not-installed, or where a file of the package is there already
# (an unpackaged install, another package's file, a link), and names what it
# found; where there is neither, it goes on.
#
# Each case is a system of its own, given to check_package.sh as DPKG_ROOT: a
# dpkg database and files, beside a small package named as the check looks
# for it. An apt-get that notes its call and fails stands first on PATH, so a
# check that does not stop installs and purges nothing here either.
#
# usage: check_package_guard.sh <source folder>
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <source folder>" >&2
  exit 2
fi
source=$(realpath "$1")
check=$source/tests/install/check_package.sh

fail() {
  echo "package guard: FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-guard.XXXXXX") || fail "cannot create a temporary folder"
trap 'rm -rf "$work"' EXIT

# The package: what check_package.sh reads of it before it installs.
version=$(sed -n 's/^project(Zentabi VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
tree=$work/tree
mkdir -p "$tree/DEBIAN" "$tree/usr/bin" "$tree/usr/share/applications" "$tree/usr/share/doc/zentabi"
printf 'Package: zentabi\nVersion: %s\nArchitecture: %s\nMaintainer: Test <test@example.org>\nSection: misc\nDescription: stand-in\n' \
  "$version" "$arch" >"$tree/DEBIAN/control"
printf '#!/bin/sh\n' >"$tree/usr/bin/Zentabi"
chmod 755 "$tree/usr/bin/Zentabi"
: >"$tree/usr/share/applications/zentabi.desktop"
: >"$tree/usr/share/doc/zentabi/copyright"
mkdir "$work/build"
dpkg-deb --root-owner-group --build "$tree" "$work/build/zentabi_${version}_$arch.deb" >/dev/null ||
  fail "dpkg-deb cannot build the stand-in package"

mkdir "$work/bin"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\nexit 1\n' "$work/apt-get-calls" >"$work/bin/apt-get"
chmod 755 "$work/bin/apt-get"

# system NAME: a new empty system; prints its root.
system() {
  local root=$work/systems/$1
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  : >"$root/var/lib/dpkg/available"
  echo "$root"
}
# known ROOT PACKAGE STATUS [FILE...]: dpkg knows PACKAGE in STATUS, owning FILEs.
known() {
  local root=$1 package=$2 status=$3
  shift 3
  printf 'Package: %s\nStatus: %s\nMaintainer: Test <test@example.org>\nArchitecture: %s\nVersion: 1.0.0\nDescription: stand-in\n\n' \
    "$package" "$status" "$arch" >>"$root/var/lib/dpkg/status"
  printf '%s\n' "$@" >"$root/var/lib/dpkg/info/$package.list"
}
# put ROOT PATH: a file at PATH.
put() {
  mkdir -p "$(dirname "$1$2")"
  : >"$1$2"
}

# expect NAME ROOT WORDS: the check, run on ROOT, stops before installing and
# its message holds WORDS; WORDS empty: it is not stopped for what is there.
expect() {
  local name=$1 root=$2 words=$3 output status
  rm -f "$work/apt-get-calls"
  output=$(DPKG_ROOT=$root PATH="$work/bin:$PATH" "$check" "$work/build" "$work/out" 2>&1)
  status=$?
  [ ! -e "$work/apt-get-calls" ] || fail "$name: the check called $(cat "$work/apt-get-calls")"
  if [ -n "$words" ]; then
    [ "$status" -ne 0 ] || fail "$name: the check went on: $output"
    grep -q 'on this system already' <<<"$output" || fail "$name: the check did not stop for it: $output"
    grep -qF -- "$words" <<<"$output" || fail "$name: the message does not name '$words': $output"
  else
    ! grep -q 'on this system already' <<<"$output" || fail "$name: the check stopped for nothing: $output"
  fi
  echo "package guard: $name: $(tail -n 1 <<<"$output")"
}

for status in 'install ok installed' 'deinstall ok config-files' 'install reinstreq half-installed' \
  'install ok unpacked' 'hold ok half-configured'; do
  root=$(system "${status// /-}")
  known "$root" zentabi "$status" /usr/bin/Zentabi
  expect "zentabi $status" "$root" "${status##* }"
done

root=$(system unpackaged)
put "$root" /usr/bin/Zentabi
expect "an unpackaged program" "$root" "/usr/bin/Zentabi is on this system already (installed by no package)"

root=$(system other-package)
known "$root" other 'install ok installed' /usr/share/applications/zentabi.desktop
put "$root" /usr/share/applications/zentabi.desktop
expect "another package's file" "$root" "/usr/share/applications/zentabi.desktop is on this system already (from the package other)"

root=$(system link)
mkdir -p "$root/usr/share/doc/zentabi"
ln -s nowhere "$root/usr/share/doc/zentabi/copyright"
expect "a dangling link" "$root" "/usr/share/doc/zentabi/copyright"

expect "a clean system" "$(system clean)" ""
root=$(system purged)
known "$root" zentabi 'purge ok not-installed'
expect "a purged package dpkg still lists" "$root" ""
echo "package guard: PASS"
