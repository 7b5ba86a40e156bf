#!/bin/sh
# socat, the client README shows, on the control socket of a real gwpc in real
# time: each line is answered with one line in its order, socat ends once the
# last line (a wait among them) is answered, and quit's "ok" comes before the PC
# stops with its status. Skipped (77) without socat (Debian package socat).
# Usage: control_socat.sh GWPC WORK_DIR
set -u
gwpc=$1 work=$2
command -v socat >/dev/null 2>&1 || { echo "control_socat: socat not found (tools/deps --test installs it): skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
sock=$work/control
fail() {
    echo "control_socat: $*" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    cat "$work/stderr" >&2
    exit 1
}
ASAN_OPTIONS=detect_leaks=0 "$gwpc" --drive "$work/C" --frontend headless --time real --control "$sock" \
    </dev/null >/dev/null 2>"$work/stderr" &
pid=$!
i=0
while [ ! -S "$sock" ]; do
    i=$((i + 1))
    [ $i -gt 200 ] && fail "no control socket"
    sleep 0.05
done

# -t: how long socat waits for the answers once its input has ended.
ask() { printf "$1" | timeout 30 socat -t 20 - "UNIX-CONNECT:$sock"; }

got=$(ask 'wait-prompt\ntype "ver\\r"\nwait-screen "Version 5.00" 10s\n\nfrobnicate\nwait 1500ms\nexpect-screen "Version 5.00"\n') ||
    fail "socat failed or did not end"
want=$(printf 'ok\nok\nok\nok\nerror: frobnicate: unknown command\nok\nok')
[ "$got" = "$want" ] || fail "answers
$got
instead of
$want"

got=$(ask 'quit 5\n') || fail "socat failed on quit"
[ "$got" = ok ] || fail "quit was answered \"$got\""
wait "$pid"
status=$?
pid=
[ $status -eq 5 ] || fail "gwpc ended with $status after quit 5"
echo "control_socat: socat got every answer"
