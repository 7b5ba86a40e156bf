#!/bin/sh
# The installed gridward.service as systemd reads it: `systemd-analyze --user
# verify` finds no fault and no warning. Skipped (status 77) without
# systemd-analyze (Debian package systemd).
# Usage: service_unit.sh WORK_DIR   (install.sh's, which installed the unit)
set -u
work=$1
unit=$work/prefix/share/systemd/user/gridward.service
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "service_unit: systemd-analyze not found (Debian package systemd): skipped"
    exit 77
fi
[ -f "$unit" ] || { echo "service_unit: no unit at $unit (alone.install puts it there)" >&2; exit 1; }
# Its own runtime directory: the user manager it simulates wants one.
runtime=$work/runtime
mkdir -p "$runtime" && chmod 700 "$runtime"
out=$(XDG_RUNTIME_DIR=$runtime systemd-analyze --user --man=no verify "$unit" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
    echo "service_unit: systemd-analyze verify (status $status):" >&2
    echo "$out" >&2
    exit 1
fi
echo "service_unit: systemd-analyze --user verify accepts $unit"
