#!/bin/sh
# The whole test suite under the sanitizers on two cores: the wall time of ctest
# pinned to CPUs 0 and 1 (CPUS=a,b: two others) with six jobs, as `make test`
# runs it with JOBS=2 (two jobs, and four for the tests that wait on the host
# clock), as on a two-core machine.
# Usage: [CPUS=a,b] bench/bench_test_suite.sh [BUILD_DIR]   (default build/sanitize,
#          which `make test` builds; the build itself is not timed)
#        [CPUS=a,b] bench/bench_test_suite.sh --fresh  a first `make test` on two
#          cores: the committed tree cloned into a temporary directory and built
#          there from nothing (no ccache), and ctest with the fuzz targets'
#          short runs
if ! command -v taskset >/dev/null 2>&1; then
    echo "bench_test_suite: taskset not found (util-linux): skipped"
    exit 0
fi
log=$(mktemp) || exit 1
if [ "${1:-}" = --fresh ]; then
    top=$(git rev-parse --show-toplevel 2>/dev/null) || { echo "bench_test_suite: --fresh needs a git tree"; exit 1; }
    tree=$(mktemp -d) || exit 1
    trap 'rm -f "$log"; rm -rf "$tree"' EXIT
    git clone -q "$top" "$tree/gridward" || exit 1
    start=$(date +%s.%N)
    (cd "$tree/gridward" && env -u CMAKE_CXX_COMPILER_LAUNCHER CCACHE_DISABLE=1 \
        taskset -c "${CPUS:-0,1}" make test JOBS=2 >"$log" 2>&1)
    status=$?
    end=$(date +%s.%N)
    what="first make test (build from nothing, ctest with the fuzz runs) on 2 cores"
else
    dir=${1:-build/sanitize}
    if [ ! -f "$dir/CTestTestfile.cmake" ]; then
        echo "bench_test_suite: no test build in $dir (make test builds it): skipped"
        exit 0
    fi
    trap 'rm -f "$log"' EXIT
    start=$(date +%s.%N)
    (cd "$dir" && taskset -c "${CPUS:-0,1}" ctest -j6 >"$log" 2>&1)
    status=$?
    end=$(date +%s.%N)
    what="test suite under the sanitizers on 2 cores"
fi
tests=$(grep -o "out of [0-9]*" "$log" | tail -1 | cut -d' ' -f3)
awk -v s="$start" -v e="$end" -v n="${tests:-?}" -v w="$what" \
    'BEGIN { printf "%s: %.1f s of wall time (%s ctest tests)\n", w, e - s, n }'
if [ $status -ne 0 ]; then
    tail -20 "$log"
    exit 1
fi
