#!/bin/bash
# What a clean sanitized build costs: the CPU seconds (user + system) of building
# the whole tree, fuzz targets included, in a fresh build directory configured as
# the sanitize preset, without ccache, and its wall time on two cores (pinned to
# CPUs 0 and 1, two jobs). With --make-test, also the wall time of `make test`
# from a fresh clone of the committed tree on two cores, its build included.
# On a shared machine CPUS=a,b pins to two others.
# Usage: [CPUS=a,b] bench/bench_build.sh [--make-test]
set -u
cd "$(dirname "$0")/.." || exit 1

# No compiler cache: every unit is compiled.
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v '/ccache' | paste -sd: -)

if command -v taskset >/dev/null 2>&1; then
    pin="taskset -c ${CPUS:-0,1}"
    jobs=2
    where="on 2 cores"
else
    echo "bench_build: taskset not found (util-linux): the build runs on every core"
    pin=""
    jobs=$(nproc)
    where="on $jobs cores"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench_build.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
log=$work/log
options=""
command -v clang++ >/dev/null 2>&1 || options="-DCMAKE_CXX_COMPILER=g++ -DGW_FUZZ=OFF"

# shellcheck disable=SC2086
if ! cmake --preset sanitize -B "$work/build" $options >"$log" 2>&1; then
    tail -20 "$log"
    exit 1
fi
TIMEFORMAT='%3U %3S %3R'
# shellcheck disable=SC2086
times=$( { time $pin cmake --build "$work/build" -j "$jobs" >"$log" 2>&1; } 2>&1 )
status=$?
if [ $status -ne 0 ]; then
    tail -20 "$log"
    exit 1
fi
units=$(find "$work/build" -name '*.o' | wc -l)
printf '%s\n' "$times" | tail -1 | awk -v where="$where" -v units="$units" '{
    printf "clean sanitized build: %.0f CPU s (user %.0f + system %.0f), %.0f s of wall time %s (%d objects)\n",
        $1 + $2, $1, $2, $3, where, units }'
rm -rf "$work/build"

[ "${1:-}" = "--make-test" ] || exit 0
git clone --quiet . "$work/clone" || exit 1
jobs_option=JOBS=$jobs
start=$(date +%s.%N)
# shellcheck disable=SC2086
(cd "$work/clone" && $pin make test $jobs_option >"$log" 2>&1)
status=$?
end=$(date +%s.%N)
suite=$(grep -o "Total Test time (real) = *[0-9.]*" "$log" | grep -o "[0-9.]*$")
awk -v s="$start" -v e="$end" -v where="$where" -v suite="${suite:-?}" 'BEGIN {
    printf "make test from a fresh clone %s: %.0f s of wall time, build included (ctest alone %s s)\n", where, e - s, suite }'
if [ $status -ne 0 ]; then
    tail -20 "$log"
    exit 1
fi
