#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need,
# and only those that are missing, so a machine that has them all runs nothing.
# A fresh Debian 12 has neither make nor, when it was installed with a root
# password, sudo: as root apt-get runs directly, with sudo it runs through
# sudo, and otherwise this stops at once with the line for root to run.
set -eu

# locales: the code page tests build a Shift-JIS locale with localedef.
# librsvg2-bin renders the icon's sizes and the banner at 2x; appstream,
# lintian, xdg-utils, dpkg-dev (dpkg-shlibdeps) and file check the installed
# tree and the package.
# libc-l10n holds the C library's Japanese error texts the program shows.
# qt6-wayland is Qt's Wayland platform, for running under a Wayland
# compositor; weston is one that runs headless, to look at the windows there.
# libglib2.0-bin's gio launches the installed desktop entry as a launcher would.
# xfsprogs makes the loop-mounted xfs on which copies share their blocks.
# libmecab-dev and mecab-ipadic-utf8 read kanji names for the reading index
# styles; mecab's command is the benchmarks' floor for them.
# clang-format keeps the tree formatted (make format; a test checks it).
# make check-power-cut boots Debian's kernel (linux-image-amd64, its
# dm-log-writes, dm-flakey and file system modules) under qemu-system-x86 with
# a busybox-static initramfs; dmsetup, e2fsprogs, xfsprogs and btrfs-progs
# make its devices and file systems.
PACKAGES="cmake ninja-build g++ pkg-config make qt6-base-dev libicu-dev
libgtest-dev libgmock-dev fonts-ipafont-gothic xvfb xauth xdotool x11-apps
imagemagick clang libclang-rt-14-dev desktop-file-utils locales
librsvg2-bin appstream lintian xdg-utils dpkg-dev file libc-l10n
qt6-wayland weston libglib2.0-bin xfsprogs libmecab-dev mecab-ipadic-utf8 mecab clang-format
qemu-system-x86 linux-image-amd64 busybox-static dmsetup e2fsprogs btrfs-progs"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

install_line="apt-get update && apt-get install -y --no-install-recommends$missing"
tell_root() {
  {
    echo "$1"
    echo "Run this one line as root (for instance after su -), then run this command again:"
    echo
    echo "    $install_line"
    echo
  } >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  tell_root "These Debian packages are missing and there is no sudo to install them:$missing"
fi

echo "Installing:$missing"
# sudo clears the environment, so the front end is set on the far side of it.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
  tell_root "apt-get update failed."
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing ||
  tell_root "apt-get install failed."
