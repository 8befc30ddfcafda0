#!/bin/sh
# Installs the Debian packages the build, the tests and the benchmarks need,
# and only those that are missing, so a machine that has them all runs nothing.
set -eu

PACKAGES="cmake ninja-build g++ pkg-config make qt6-base-dev libicu-dev
libgtest-dev libgmock-dev libbenchmark-dev fonts-ipafont-gothic xvfb xauth
xdotool x11-apps imagemagick clang libclang-rt-14-dev desktop-file-utils"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
