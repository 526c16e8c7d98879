#!/usr/bin/env bash
# The desktop's own chain, for real: a system bus, systemd-udevd and udisksd of this script's
# own, ext2 disks on a loop device, a pavek-cli backup across three of them (each disk mounted
# by UDisks2 at a path of its own, unmounted and swapped at the request) and a restore that asks
# for them again. Every daemon it starts is stopped by its pid and every loop device it takes is
# detached, whatever happens. Skipped, with the reason, where it cannot run.
# usage: tests/media/real-chain.sh [BUILD_DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
cli=$build/cli/pavek-cli

skip() {
  echo "real-chain: skipped: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "not root (loop devices and udisksd need root)"
[ -e /dev/loop-control ] || skip "no /dev/loop-control in this machine"
[ -x "$cli" ] || skip "no $cli (build first)"
"$here/../../scripts/install-deps.sh" dbus-daemon udisks2 systemd e2fsprogs util-linux \
  python3 >/dev/null || skip "the packages dbus-daemon, udisks2, systemd could not be installed"
udevd=/lib/systemd/systemd-udevd
udisksd=/usr/libexec/udisks2/udisksd
for tool in "$udevd" "$udisksd" "$(command -v dbus-daemon)" "$(command -v losetup)" \
  "$(command -v mkfs.ext2)" "$(command -v udevadm)" "$(command -v debugfs)"; do
  [ -n "$tool" ] && [ -x "$tool" ] || skip "missing tool ${tool:-?}"
done

work=$(mktemp -d /tmp/pavek-real-chain.XXXXXX)
pids=()
loop=
cleanup() {
  set +e
  # The drivers first (each stops its pavek-cli), then the daemons, newest first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  if [ -n "$loop" ]; then
    # Whatever is still mounted from the loop device goes first.
    awk -v dev="$loop" '$0 ~ " - " { split($0, p, " - "); split(p[2], f, " ");
      if (f[2] == dev) { split(p[1], g, " "); print g[5] } }' /proc/self/mountinfo |
      while read -r point; do umount "$point"; done
    losetup -d "$loop" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "real-chain: FAILED: $*" >&2
  exit 1
}

# The system bus of this run only.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus_socket
for _ in $(seq 50); do [ -S "$work/system_bus_socket" ] && break; sleep 0.1; done
[ -S "$work/system_bus_socket" ] || fail "the system bus did not start ($(cat "$work/dbus.log"))"

# udevd tells udisksd of block devices; one that already runs is used and left alone.
if ! udevadm control --ping -t 2 >/dev/null 2>&1; then
  "$udevd" >"$work/udevd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do udevadm control --ping -t 1 >/dev/null 2>&1 && break; sleep 0.1; done
  udevadm control --ping -t 1 >/dev/null 2>&1 ||
    skip "systemd-udevd cannot run here ($(tail -1 "$work/udevd.log"))"
fi
"$udisksd" --no-debug >"$work/udisksd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  udisksctl status >/dev/null 2>&1 && break
  sleep 0.1
done
udisksctl status >/dev/null 2>&1 || skip "udisksd cannot run here ($(tail -1 "$work/udisksd.log"))"

# Three ext2 floppies, and a loop device that stands for the drive.
for n in 1 2 3; do
  truncate -s 1474560 "$work/disk-$n.img"
  mkfs.ext2 -q -F -L "DISK$n" "$work/disk-$n.img" || fail "mkfs.ext2"
done
loop=$(losetup -f --show "$work/disk-1.img" 2>/dev/null) || skip "no free loop device"
udevadm trigger --action=change "/sys/block/${loop#/dev/}" 2>/dev/null
udevadm settle -t 10
# Where the kernel's device events do not reach udevd (some containers), UDisks2 never learns of
# a disk: nothing here can be tried.
seen=0
for _ in $(seq 100); do
  udisksctl info -b "$loop" 2>/dev/null | grep -Eq "IdUsage:[[:space:]]+filesystem" && seen=1 && break
  sleep 0.1
done
[ $seen -eq 1 ] || skip "udisksd does not see the file system of $loop (no device events here)"

mkdir -p "$work/src/tree/sub" "$work/rest"
head -c 1500000 /dev/urandom >"$work/src/tree/a.bin"
head -c 1500000 /dev/urandom >"$work/src/tree/sub/b.bin"
printf 'Réunion à 10 h\n' >"$work/src/tree/notes.txt"

# What UDisks2 does, to see each disk mounted at a path of its own.
udisksctl monitor >"$work/monitor.log" 2>&1 &
pids+=($!)
sleep 0.5

# The driver runs in the background, its pid kept, so that a stop of this script stops it too.
drive() {
  python3 "$here/swap_disks.py" "$loop" "$work/disk-{n}.img" "$@" &
  pids+=($!)
  wait "${pids[-1]}"
}

echo "real-chain: backup across the disks of $loop"
(cd "$work/src" && exec python3 "$here/swap_disks.py" "$loop" "$work/disk-{n}.img" \
  "$work/backup.log" -- "$cli" backup --tree --recurse --to "device:$loop" tree) &
pids+=($!)
wait "${pids[-1]}" || fail "backup: $(cat "$work/backup.log")"
grep -q "Vous pouvez retirer le disk." "$work/backup.log" || fail "the last disk was not handed back"
awk -v dev="$loop" '$0 ~ " - " { split($0, p, " - "); split(p[2], f, " "); if (f[2] == dev) bad = 1 }
  END { exit bad }' /proc/self/mountinfo || fail "$loop is still mounted after the backup"
for n in 1 2 3; do
  grep -q "MountPoints:.*/DISK$n\$" "$work/monitor.log" ||
    fail "UDisks2 did not mount disk $n at a path of its own: $(grep MountPoints "$work/monitor.log")"
  debugfs -R "ls -l /" "$work/disk-$n.img" 2>/dev/null | grep -q "pak.00$n" ||
    fail "disk $n does not hold pak.00$n"
done

echo "real-chain: restore from the last disk, the others asked for again"
drive "$work/restore.log" -- "$cli" restore --tree "device:$loop" "$work/rest" ||
  fail "restore: $(cat "$work/restore.log")"
grep -q "Vous pouvez retirer le disk." "$work/restore.log" || fail "the disk was not handed back"
diff -r "$work/src" "$work/rest" || fail "the restored tree differs"
echo "real-chain: passed"
