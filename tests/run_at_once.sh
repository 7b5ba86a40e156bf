#!/bin/sh
# run_at_once.sh BINARY REPORTS TEST...
# Runs each gtest TEST of BINARY as a process of its own, all at once: for tests
# that spend their time waiting on the host clock. Each writes REPORTS/TEST.xml
# (a / in its name as _); their console reports follow one another in the order
# given. The status is 1 when any of them failed.
binary=$1
reports=$2
shift 2
logs=$(mktemp -d) || exit 1
trap 'rm -rf "$logs"' EXIT
i=0
pids=
for test in "$@"; do
    i=$((i + 1))
    file=$(printf '%s' "$test" | tr / _)
    "$binary" "--gtest_filter=$test" "--gtest_output=xml:$reports/$file.xml" >"$logs/$i" 2>&1 &
    pids="$pids $!"
done
status=0
i=0
for pid in $pids; do
    i=$((i + 1))
    wait "$pid" || status=1
    cat "$logs/$i"
done
exit $status
