#!/bin/sh
# check_power_cut.sh BUILD [full]
# Boots Debian's kernel under qemu with the host's root shared read-only, so
# that the guest runs BUILD's own Zentabi, and runs guest.sh there: a power
# cut at every flush of a run, undone. The short form takes ext4 and at most
# about a hundred crash points per move method; full takes ext4, xfs and
# btrfs and every point. Needs root (the guest's devices are the host's
# qemu's) and qemu; it never skips: what is missing fails, naming it.
set -eu
build=$(cd "$1" && pwd)
form=${2:-short}
here=$(cd "$(dirname "$0")" && pwd)

missing() {
  echo "check-power-cut: $1; install it with scripts/install-deps.sh (as root)." >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || { echo "check-power-cut: needs root (make check-power-cut as root)." >&2; exit 1; }
command -v qemu-system-x86_64 >/dev/null 2>&1 || missing "qemu-system-x86_64 is missing (qemu-system-x86)"
[ -x /bin/busybox ] && file -L /bin/busybox | grep -q 'statically linked' ||
  missing "a static busybox is missing (busybox-static)"
command -v dmsetup >/dev/null 2>&1 || missing "dmsetup is missing (dmsetup)"
for tool in mkfs.ext4 mkfs.xfs mkfs.btrfs; do
  command -v "$tool" >/dev/null 2>&1 || missing "$tool is missing (e2fsprogs, xfsprogs, btrfs-progs)"
done
# The newest of Debian's kernels installed, whatever this machine itself runs.
kernel=$(ls -v /boot/vmlinuz-*-amd64 2>/dev/null | tail -n 1)
[ -n "$kernel" ] || missing "no Debian kernel in /boot (linux-image-amd64)"
version=${kernel#/boot/vmlinuz-}
for file in "$build/Zentabi" "$build/tests/powercut/replay-log"; do
  [ -x "$file" ] || { echo "check-power-cut: $file is not built." >&2; exit 1; }
done

out=$build/powercut
rm -rf "$out"
mkdir -p "$out"
"$here/make_initramfs.sh" "$version" "$out/initramfs.gz"
# Past 64 files a copy then delete flushes more than once before its deletes.
if [ "$form" = full ]; then
  fses="ext4 xfs btrfs" max_points=0 sample=100 cuts=8 files=80 limit=14400
else
  fses=ext4 max_points=100 sample=70 cuts=4 files=120 limit=1800
fi
cat >"$out/params" <<EOF
PC_BUILD=$build
PC_FSES="${PC_FSES:-$fses}"
PC_MAX_POINTS=$max_points
PC_SAMPLE=$sample
PC_UNDO_CUTS=$cuts
PC_FILES=${PC_FILES:-$files}
PC_DISK_SIZE=320M
PC_LOG_SIZE=1536M
EOF
cp "$here/guest.sh" "$out/guest.sh"

# KVM where the processor offers it to this machine; a /dev/kvm without
# vmx or svm (a guest without nested virtualisation) hangs, so TCG there.
accel="-accel tcg,thread=multi" by=TCG
if [ -w /dev/kvm ] && grep -qw -e vmx -e svm /proc/cpuinfo; then
  accel="-enable-kvm -cpu host" by=KVM
fi
echo "check-power-cut: $form form, ${PC_FSES:-$fses}, kernel $version, $by"
started=$(date +%s)
# shellcheck disable=SC2086
timeout "${PC_TIMEOUT:-$limit}" qemu-system-x86_64 $accel -m 3072 -smp 2 -nodefaults -no-reboot \
  -display none -serial stdio \
  -kernel "$kernel" -initrd "$out/initramfs.gz" \
  -append "console=ttyS0 quiet panic=-1 PC_OUT=$out PC_SCRIPT=$out/guest.sh" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$out,mount_tag=out,security_model=none" </dev/null |
  grep -v -e '^\[ *[0-9.]*\] reboot: Power down' -e 'ACPI: PM: Preparing' || true
echo "check-power-cut: $(($(date +%s) - started)) s in the guest"
status=$(cat "$out/status" 2>/dev/null || echo "none")
case $status in
  0) echo "check-power-cut: every crash point undone" ;;
  none) echo "check-power-cut: the guest ended without a result (see $out/guest.log)" >&2; exit 1 ;;
  *) echo "check-power-cut: $(cat "$out/failures" 2>/dev/null || echo some) failed (see $out/results)" >&2; exit 1 ;;
esac
