#!/bin/bash
# guest.sh OUT: the power-cut check itself, run as root in the guest (on the
# host's root, read-only), with OUT the host's folder it reports to and
# OUT/params the settings the host chose (check_power_cut.sh).
#
# For each file system and move method: a dm-log-writes device records
# every write of a fresh file system, a folder of files made and flushed, a
# mark, then the run; every flush and FUA after the mark (and, for the direct
# move, a sample of the writes between them) is laid onto a fresh image,
# mounted (the file system recovers its own journal) and undone, and the
# folder checked. Then dm-flakey drops every write from a moment of an undo
# on, and a second undo must still bring every file back.
set -u
out=$1
# shellcheck source=/dev/null
. "$out/params"
zentabi=$PC_BUILD/Zentabi
replay=$PC_BUILD/tests/powercut/replay-log
work=/tmp/powercut
mnt=/tmp/powercut-mnt
# libdevmapper makes its own nodes: no udev runs here.
export DM_DISABLE_UDEV=1
mkdir -p "$work" "$mnt"

for module in loop dm-mod dm-log-writes dm-flakey ext4 xfs btrfs; do
  modprobe "$module" || { echo "modprobe $module failed"; echo 1 >"$out/status"; exit 1; }
done
dm_major=$(awk '$2 == "device-mapper" { print $1 }' /proc/devices)
# The run's folder and journal carry the device they were on: the checked
# copies are put on a device of the same number, so undo knows its folder.
dm_minor=7

failures=0
report() { echo "$*" | tee -a "$out/results"; }

# The user's places, all on the recorded file system, so that the journal
# and the trash are recorded with the files.
zentabi_env() {
  env HOME="$mnt/home" XDG_STATE_HOME="$mnt/home/.local/state" XDG_DATA_HOME="$mnt/home/.local/share" \
    XDG_CONFIG_HOME="$mnt/home/.config" XDG_CACHE_HOME="$mnt/home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    LANG=C.UTF-8 "$@"
}

make_fs() {
  case $1 in
    ext4) mkfs.ext4 -q -F "$2" ;;
    xfs) mkfs.xfs -q -f "$2" ;;
    btrfs) mkfs.btrfs -q -f "$2" >/dev/null ;;
  esac
}

mount_fs() {
  # btrfs remembers every device it saw with a file system's id: a copy is
  # a new one.
  [ "$1" = btrfs ] && btrfs device scan --forget >/dev/null 2>&1
  mount -t "$1" "$2" "$mnt"
}

# Files of many sizes (an empty one, some spanning many blocks) and names
# (letters, digits, kana, kanji); with copy then delete, every fifth one's
# name is taken in its index folder already, so that the trash is used.
make_files() {
  local method=$1 i name size
  local -a names=()
  for i in $(seq 1 "$PC_FILES"); do
    case $((i % 6)) in
      0) name="apple$i.txt" ;;
      1) name="Banana$i.dat" ;;
      2) name="${i}th.bin" ;;
      3) name="あさ$i.txt" ;;
      4) name="カメラ$i.jpg" ;;
      5) name="漢字$i.md" ;;
    esac
    size=$(((i * 7919) % 200000))
    [ "$i" = 1 ] && size=0
    head -c "$size" /dev/urandom >"$mnt/sort/$name"
    names+=("$name")
  done
  zentabi_env "$zentabi" --list ${method:+"$method"} "$mnt/sort" >"$work/plan" 2>/dev/null
  if [ -n "$method" ]; then
    local index
    i=0
    while IFS=$'\t' read -r name index _; do
      i=$((i + 1))
      [ $((i % 5)) = 0 ] || continue
      mkdir -p "$mnt/sort/$index"
      head -c $((i * 131)) /dev/urandom >"$mnt/sort/$index/$name"
    done <"$work/plan"
    zentabi_env "$zentabi" --list "$method" "$mnt/sort" >"$work/plan" 2>/dev/null
  fi
}

manifest() {
  (cd "$mnt" && find sort -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# Another program on the machine saving a file now and then: each of its
# fsyncs commits what the file system holds of the run at that moment, as
# a journal commit on a timer would, and is a flush to cut at.
flusher() {
  while [ ! -e "$work/stop-flusher" ]; do
    dd if=/dev/zero of="$mnt/other/saved" bs=4096 count=1 conv=fsync,notrunc status=none
  done
}

record() {
  local fs=$1 method=$2
  # Whatever a case that failed half-way left: every device here is ours.
  umount "$mnt" 2>/dev/null
  dmsetup remove_all 2>/dev/null
  losetup -D
  rm -f "$work"/*.img "$work/stop-flusher"
  truncate -s "$PC_DISK_SIZE" "$work/disk.img"
  truncate -s "$PC_LOG_SIZE" "$work/log.img"
  local disk log
  disk=$(losetup -f --show "$work/disk.img") && log=$(losetup -f --show "$work/log.img") || return 1
  sectors=$(blockdev --getsz "$disk")
  dmsetup create pc-record -j "$dm_major" -m "$dm_minor" --table "0 $sectors log-writes $disk $log" || return 1
  make_fs "$fs" /dev/mapper/pc-record && mount_fs "$fs" /dev/mapper/pc-record || return 1
  mkdir -p "$mnt/sort" "$mnt/other" "$mnt/home/.local/state" "$mnt/home/.local/share" "$mnt/home/.config" \
    "$mnt/home/.cache" "$work/runtime"
  chmod 700 "$work/runtime"
  make_files "$method"
  manifest >"$work/manifest"
  sync
  dmsetup message pc-record 0 mark before-run
  flusher &
  local flusher_pid=$!
  local started=$SECONDS
  zentabi_env "$zentabi" --run --yes --no-log ${method:+"$method"} "$mnt/sort" >"$work/run.out" 2>&1
  local rc=$?
  touch "$work/stop-flusher"
  wait "$flusher_pid"
  dmsetup message pc-record 0 mark after-run
  umount "$mnt"
  dmsetup remove pc-record
  losetup -d "$disk" "$log"
  if [ "$rc" != 0 ]; then
    echo "the recorded run failed ($rc):"
    cat "$work/run.out"
    return 1
  fi
  echo "recorded $case_name: $(grep -c . "$work/manifest") files, run $((SECONDS - started)) s"
}

# What undo left in the folder, against what was there before the run: for
# each kind of fault (lost, not back, doubled, one file under two names,
# temporary copy left, in the trash, the trash holds, other file), how many
# and the first.
check_folder() {
  local journal_there=$1
  manifest >"$work/now"
  local -A now=() was=() sums=() astray=() index_of=() count=() first=()
  local sum path name index trashed kind
  while read -r sum path; do now[$path]=$sum; done <"$work/now"
  while read -r sum path; do was[$path]=$sum; sums[$sum]=$path; done <"$work/manifest"
  while IFS=$'\t' read -r name index _; do index_of[$name]=$index; done <"$work/plan"
  trashed=$(find "$mnt/home/.local/share/Trash/files" "$mnt"/.Trash-*/files -mindepth 1 -maxdepth 1 2>/dev/null)
  fault() {
    count[$1]=$((${count[$1]:-0} + 1))
    [ -n "${first[$1]:-}" ] || first[$1]=$2
  }
  while read -r sum path; do
    [ "${now[$path]:-}" = "$sum" ] && continue
    name=${path#sort/}
    # Where the run's journal never reached the disk, a file may also lie
    # whole in its index folder.
    if [ "$journal_there" = no ] && [ "$name" = "${name#*/}" ] && [ -n "${index_of[$name]:-}" ] &&
      [ "${now[sort/${index_of[$name]}/$name]:-}" = "$sum" ]; then
      unset "now[sort/${index_of[$name]}/$name]"
      continue
    fi
    if grep -q "^$sum " "$work/now"; then
      fault "not back" "$path"
      astray[$sum]=1
    elif [ -n "$trashed" ] && [ -n "$(find "$mnt/home/.local/share/Trash/files" "$mnt"/.Trash-*/files -maxdepth 1 \
      -name "${path##*/}*" 2>/dev/null)" ]; then
      fault "in the trash" "$path"
    else
      fault "lost" "$path"
    fi
  done <"$work/manifest"
  for path in "${!now[@]}"; do
    [ "${was[$path]:-}" = "${now[$path]}" ] && continue
    case ${path##*/} in
      .zentabi-*) fault "temporary copy left" "$path" ;;
      *)
        if [ -n "${astray[${now[$path]}]:-}" ]; then
          continue  # the file not back, counted above
        elif [ -n "${sums[${now[$path]}]:-}" ]; then
          # The same file under its old name too (a link a rename left) is
          # not a copy.
          if [ "$(stat -c %d:%i "$mnt/$path")" = "$(stat -c %d:%i "$mnt/${sums[${now[$path]}]}" 2>/dev/null)" ]; then
            fault "one file under two names" "$path"
          else
            fault "doubled" "$path"
          fi
        else
          fault "other file" "$path"
        fi
        ;;
    esac
  done
  [ -n "$trashed" ] && fault "the trash holds" "${trashed%%$'\n'*}"
  for kind in "${!count[@]}"; do echo "$kind: ${count[$kind]} (${first[$kind]})"; done
  [ "${#count[@]}" = 0 ]
}

undo_and_check() {
  local journal_there=no
  compgen -G "$mnt/home/.local/state/zentabi/runs/*.journal" >/dev/null && journal_there=yes
  zentabi_env "$zentabi" --undo --yes --no-log >"$work/undo.out" 2>&1
  local rc=$?
  if ! check_folder "$journal_there" >"$work/why"; then
    echo "undo exit $rc, journal on disk: $journal_there; $(paste -s -d ';' "$work/why")"
    return 1
  fi
}

# Lays the image as it was at entry $1 in $work/check.img and mounts it on a
# device numbered as the recorded one was (a flakey one with $2 given).
mount_copy() {
  local fs=$1 table=$2
  cp --sparse=always "$work/base.img" "$work/check.img"
  check_loop=$(losetup -f --show "$work/check.img") || return 1
  dmsetup create pc-check -j "$dm_major" -m "$dm_minor" --table "0 $sectors ${table/@/$check_loop}" || return 1
  mount_fs "$fs" /dev/mapper/pc-check
}

unmount_copy() {
  umount "$mnt" 2>/dev/null
  dmsetup remove pc-check 2>/dev/null
  losetup -d "$check_loop" 2>/dev/null
}

check_point() {
  local fs=$1 point=$2 flags=$3
  if ! mount_copy "$fs" "linear @ 0"; then
    report "FAIL $case_name entry $point ($flags): the file system did not mount"
    unmount_copy
    return 1
  fi
  local result=0 why
  why=$(undo_and_check) || result=1
  unmount_copy
  if [ "$result" != 0 ]; then
    report "FAIL $case_name entry $point ($flags): $why"
    return 1
  fi
}

# The crash points: every flush and FUA after the mark, and for the direct
# move PC_SAMPLE plain writes spread between them; at most PC_MAX_POINTS in
# all (0: every one), taken evenly.
crash_points() {
  local direct=$1
  "$replay" list "$work/log.img" >"$work/entries" || return 1
  awk -v sample="$PC_SAMPLE" -v direct="$direct" -v max="$PC_MAX_POINTS" '
    $5 == "before-run" { started = 1; next }
    !started { next }
    $2 ~ /[FU]/ { flush[++nf] = $1 " " $2; next }
    $2 !~ /M/ { plain[++np] = $1 " " $2 }
    END {
      n = 0
      for (i = 1; i <= nf; i++) point[++n] = flush[i]
      if (direct && np > 0) {
        step = np / sample; if (step < 1) step = 1
        for (x = step / 2; x <= np; x += step) point[++n] = plain[int(x) + (int(x) < 1)]
      }
      if (max > 0 && n > max) {
        step = n / max
        for (i = 0; i < max; i++) print point[int(i * step) + 1]
      } else for (i = 1; i <= n; i++) print point[i]
    }' "$work/entries" | sort -n -u
}

replay_case() {
  local fs=$1 direct=$2
  mark=$(awk '$5 == "before-run" { print $1 }' "$work/entries")
  [ -n "$mark" ] || { report "FAIL $case_name: no mark in the log"; return 1; }
  rm -f "$work/base.img"
  truncate -s "$PC_DISK_SIZE" "$work/base.img"
  "$replay" replay "$work/log.img" "$work/base.img" 0 "$mark" || return 1
  local at=$mark point flags checked=0 failed=0 started=$SECONDS
  while read -r point flags; do
    "$replay" replay "$work/log.img" "$work/base.img" $((at + 1)) "$point" || return 1
    at=$point
    checked=$((checked + 1))
    check_point "$fs" "$point" "$flags" || failed=$((failed + 1))
  done <"$work/points"
  report "$case_name: $checked crash points of $(grep -c . "$work/entries") log entries, $failed failed," \
    "$((SECONDS - started)) s"
  failures=$((failures + failed))
  local kind points
  for kind in "lost" "not back" "doubled" "one file under two names" "temporary copy left" "in the trash" "the trash holds" "other file"; do
    points=$(grep "^FAIL $case_name entry" "$out/results" | grep -c -- "$kind:")
    [ "$points" = 0 ] || report "$case_name: $kind at $points crash points"
  done
  # The whole log, for the cuts during undo.
  local last
  last=$(($(grep -c . "$work/entries") - 1))
  [ "$at" -lt "$last" ] && "$replay" replay "$work/log.img" "$work/base.img" $((at + 1)) "$last"
}

# An undo cut short by a power cut: dm-flakey drops every write from a moment
# of it on (the file system goes on believing them written), the file system
# is mounted again as the cut left it, and a second undo must bring every
# file back.
flakey_case() {
  local fs=$1 cut failed=0 started=$SECONDS
  mount_copy "$fs" "linear @ 0" || { report "FAIL $case_name: the finished run did not mount"; return 1; }
  local before=$EPOCHREALTIME
  zentabi_env "$zentabi" --undo --yes --no-log >/dev/null 2>&1
  local length
  length=$(awk -v a="$before" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
  unmount_copy
  for cut in $(seq 1 "$PC_UNDO_CUTS"); do
    local delay
    delay=$(awk -v l="$length" -v c="$cut" -v n="$PC_UNDO_CUTS" 'BEGIN { printf "%.3f", l * c / (n + 1) }')
    mount_copy "$fs" "flakey @ 0 3600 0" || { report "FAIL $case_name: no flakey device"; return 1; }
    zentabi_env "$zentabi" --undo --yes --no-log >/dev/null 2>&1 &
    local undo_pid=$!
    sleep "$delay"
    dmsetup suspend --nolockfs pc-check &&
      dmsetup load pc-check --table "0 $sectors flakey $check_loop 0 0 3600 1 drop_writes" &&
      dmsetup resume pc-check
    wait "$undo_pid"
    umount "$mnt"
    dmsetup remove pc-check
    dmsetup create pc-check -j "$dm_major" -m "$dm_minor" --table "0 $sectors linear $check_loop 0" &&
      mount_fs "$fs" /dev/mapper/pc-check || {
      report "FAIL $case_name undo cut at $delay s: the file system did not mount again"
      failed=$((failed + 1))
      unmount_copy
      continue
    }
    local why
    if ! why=$(undo_and_check); then
      report "FAIL $case_name undo cut at $delay s of $length s: the second undo: $why"
      failed=$((failed + 1))
    fi
    unmount_copy
  done
  report "$case_name: $PC_UNDO_CUTS undos cut short and done again, $failed failed, $((SECONDS - started)) s"
  failures=$((failures + failed))
}

for fs in $PC_FSES; do
  for method in "" --copy-then-delete; do
    case_name="$fs ${method:-direct}"
    case_name=${case_name/--copy-then-delete/copy-then-delete}
    if ! record "$fs" "$method"; then
      report "FAIL $case_name: the run could not be recorded"
      failures=$((failures + 1))
      continue
    fi
    direct=0
    [ -z "$method" ] && direct=1
    crash_points "$direct" >"$work/points" || { report "FAIL $case_name: the log could not be read"; exit 1; }
    replay_case "$fs" "$direct" || { failures=$((failures + 1)); continue; }
    flakey_case "$fs"
  done
done
echo "$failures" >"$out/failures"
[ "$failures" = 0 ] && echo 0 >"$out/status" || echo 1 >"$out/status"
