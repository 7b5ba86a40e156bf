#!/bin/sh
# gwpc --com1 pty:LINK with socat as the far end: socat opens LINK as soon as
# it is there, without reading gwpc's standard error, and hears what DOS sends
# to COM1; the link is gone when gwpc has ended. Skipped (77) without socat.
# Usage: pty_link_socat.sh GWPC WORK_DIR
set -u
gwpc=$1 work=$2
command -v socat >/dev/null 2>&1 || { echo "pty_link_socat: socat not found (tools/deps --test installs it): skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
link=$work/ups-line sock=$work/control
far=
fail() {
    echo "pty_link_socat: $*" >&2
    [ -n "$far" ] && kill "$far" 2>/dev/null
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    cat "$work/stderr" >&2
    exit 1
}
ASAN_OPTIONS=detect_leaks=0 "$gwpc" --drive "$work/C" --frontend headless --time real --com1 "pty:$link" \
    --control "$sock" </dev/null >/dev/null 2>"$work/stderr" &
pid=$!
i=0
while [ ! -L "$link" ] || [ ! -S "$sock" ]; do
    i=$((i + 1))
    [ $i -gt 200 ] && fail "no link at $link"
    sleep 0.05
done
socat -u "OPEN:$link,rawer" "CREATE:$work/heard" 2>"$work/socat.err" &
far=$!
got=$(printf 'wait-prompt\ntype "echo PING>COM1\\r"\nwait-prompt\n' | timeout 30 socat -t 20 - "UNIX-CONNECT:$sock")
[ "$got" = "$(printf 'ok\nok\nok')" ] || fail "the control socket answered: $got"
i=0
until grep -q PING "$work/heard" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "socat on the link heard nothing: $(cat "$work/socat.err")"
    sleep 0.05
done
kill "$far" 2>/dev/null
far=
printf 'quit\n' | timeout 30 socat -t 20 - "UNIX-CONNECT:$sock" >/dev/null
wait "$pid"
pid=
[ -L "$link" ] && fail "the link outlived gwpc"
grep -q "COM1 is the pseudo-terminal /dev/.* (link $link)" "$work/stderr" || fail "gwpc did not name the link"
echo "pty_link_socat: socat found the pseudo-terminal at $link"
