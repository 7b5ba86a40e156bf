#!/bin/sh
# The whole test suite under the sanitizers on two cores: the wall time of ctest
# pinned to CPUs 0 and 1 with two jobs, as on a two-core machine.
# Usage: bench/bench_test_suite.sh [BUILD_DIR]   (default build/sanitize, which
# `make test` builds; the build itself is not timed)
dir=${1:-build/sanitize}
if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    echo "bench_test_suite: no test build in $dir (make test builds it): skipped"
    exit 0
fi
if ! command -v taskset >/dev/null 2>&1; then
    echo "bench_test_suite: taskset not found (util-linux): skipped"
    exit 0
fi
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
start=$(date +%s.%N)
(cd "$dir" && taskset -c 0,1 ctest -j2 >"$log" 2>&1)
status=$?
end=$(date +%s.%N)
tests=$(grep -o "out of [0-9]*" "$log" | tail -1 | cut -d' ' -f3)
awk -v s="$start" -v e="$end" -v n="${tests:-?}" \
    'BEGIN { printf "test suite under the sanitizers on 2 cores: %.1f s of wall time (%s ctest tests)\n", e - s, n }'
if [ $status -ne 0 ]; then
    tail -20 "$log"
    exit 1
fi
