#!/bin/sh
# run_fuzz.sh TARGET NAME SECONDS WORK
# Runs the libFuzzer target TARGET (fuzz_NAME) for SECONDS from its corpus in
# WORK/corpus/NAME, which the test build's short runs and `make fuzz`'s long ones
# share, and from its seeds in fuzz/seeds/NAME; libFuzzer's log is WORK/NAME.log.
# An input that crashes it is kept in WORK/crashes (NAME-crash-...), the end of
# the log is printed and the status is 1.
set -u
target=$1
name=$2
seconds=$3
work=$4
seeds=$(dirname "$0")/seeds/$name
mkdir -p "$work/corpus/$name" "$work/crashes" || exit 1
if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$work/crashes/$name-" -print_final_stats=1 \
        "$work/corpus/$name" "$seeds" 2>"$work/$name.log"; then
    echo "fuzz: $name for $seconds s failed:"
    tail -40 "$work/$name.log"
    exit 1
fi
echo "fuzz: $name for $seconds s"
grep -E "stat::number_of_executed_units" "$work/$name.log" | sed "s/^/fuzz: $name: /"
