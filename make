#!/bin/sh
# ./make TARGET... does what `make TARGET...` does, on a machine that may not
# have make yet (a fresh Debian 12 has none): it first installs every package
# the build and the tests need, make among them, then hands the targets to make.
#   ./make run    install what is missing, build the program, start it
#   ./make test   install what is missing, build, run every test through CTest
set -eu
cd "$(dirname "$0")"
scripts/install-deps.sh

# This file is called make too: find the real one on PATH, never this file
# again (a PATH holding "." would find it first).
self=$(pwd)/make
real=""
old_ifs=$IFS
IFS=:
for dir in $PATH; do
  case $dir in
    /*) ;;
    *) dir=$(pwd)/${dir:-.} ;;
  esac
  if [ -f "$dir/make" ] && [ -x "$dir/make" ] && ! [ "$dir/make" -ef "$self" ]; then
    real=$dir/make
    break
  fi
done
IFS=$old_ifs
if [ -z "$real" ]; then
  echo "./make: make is still not on PATH after installing it" >&2
  exit 1
fi
exec "$real" "$@"
