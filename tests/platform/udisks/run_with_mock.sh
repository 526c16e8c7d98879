#!/bin/sh
# Runs a test program against a stand-in UDisks2 service on a private system bus.
# Exits 77 (skipped) where dbus-daemon or Python's dbus and gi modules are missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-daemon >/dev/null 2>&1 || exit 77
/usr/bin/python3 -c 'import dbus, gi' >/dev/null 2>&1 || exit 77

dir=$(mktemp -d)
bus_pid=
mock_pid=
cleanup() {
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM

cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile &
bus_pid=$!
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"
i=0
while [ ! -S "$dir/bus" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done

mkdir -p "$dir/media"
/usr/bin/python3 "$here/mock_udisks.py" "$dir/media" "$dir/ready" &
mock_pid=$!
i=0
while [ ! -f "$dir/ready" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
[ -f "$dir/ready" ] || { echo "the stand-in UDisks2 service did not start" >&2; exit 1; }

PAVEK_UDISKS_MOCK_MEDIA="$dir/media" "$@"
