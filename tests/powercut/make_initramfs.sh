#!/bin/sh
# make_initramfs.sh KERNEL_VERSION OUT
# A gzipped cpio of busybox, the init beside this script and the modules that
# bring up virtio and 9p (with those they need, in load order): the guest
# mounts the host's root over 9p and loads everything else from there.
set -eu
version=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
modules=/lib/modules/$version
[ -f "$modules/modules.dep" ] || { echo "no modules for $version in $modules" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/proc" "$root/sys" "$root/dev" "$root/modules"
cp /bin/busybox "$root/bin/busybox"
cp "$here/init" "$root/init"
chmod 755 "$root/init"

# modules.dep names each module's whole chain of needs; a module not there is
# built into the kernel.
loaded=" "
add() {
  local line path need name
  line=$(grep -E "/$1\.ko(\.[a-z]+)?:" "$modules/modules.dep" || true)
  [ -n "$line" ] || return 0
  path=${line%%:*}
  case "$loaded" in *" $path "*) return 0 ;; esac
  for need in ${line#*:}; do
    name=$(basename "$need")
    add "${name%%.ko*}"
  done
  loaded="$loaded$path "
  cp "$modules/$path" "$root/modules/"
  basename "$path" >>"$root/modules/load"
}
: >"$root/modules/load"
for module in virtio_pci 9pnet_virtio 9p; do add "$module"; done

(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 >"$out"
