#!/usr/bin/env bash
# Times dups' grouping near=4 against exact over 640,000 generated patches (10,000 sets), rounds
# alternating the two so that each sees the same load, the figure being the median ratio; then
# the peak memory of exact grouping over 6,400,000 patches (100,000 sets) and of near=4 over
# 640,000, each in a process of its own.
# Goals: near=4 at most 3x exact; each peak at most 128 MB.
# Usage: bench/patch_groups_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=${1:-$root/build}
rounds=${2:-11}
bench="$build/bench/patch_groups_bench"
need_built patch_groups_bench.sh "$bench"

field() { # the number before WORD in a line of the bench
    awk -v w="$1" '{ for (i = 2; i <= NF; i++) if ($i == w || $i == w ",") { print $(i - 1); exit } }'
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then
        near=$("$bench" near=4 640000 | field ms)
        exact=$("$bench" exact 640000 | field ms)
    else
        exact=$("$bench" exact 640000 | field ms)
        near=$("$bench" near=4 640000 | field ms)
    fi
    echo "$exact $near" >>"$results"
done
status=0
exact_ms=$(awk '{ print $1 }' "$results" | median)
near_ms=$(awk '{ print $2 }' "$results" | median)
ratio=$(awk '{ print $2 / $1 }' "$results" | median)
verdict=ok
if awk -v r="$ratio" 'BEGIN { exit !(r > 3) }'; then
    verdict="over the goal of 3x"
    status=1
fi
printf '640,000 patches, %s rounds; median times and median ratio in the same round\n' "$rounds"
printf '  exact   %8.1f ms\n' "$exact_ms"
printf '  near=4  %8.1f ms  %5.2fx exact  %s\n' "$near_ms" "$ratio" "$verdict"

for run in "exact 6400000" "near=4 640000"; do
    # shellcheck disable=SC2086 # the rule and the count, two words
    line=$("$bench" $run)
    peak=$(echo "$line" | sed -n 's/.*peak \([0-9.]*\) MB.*/\1/p')
    verdict=ok
    if awk -v p="$peak" 'BEGIN { exit !(p > 128) }'; then
        verdict="over the goal of 128 MB"
        status=1
    fi
    printf '  peak memory, %s patches: %s MB  %s\n' "$run" "$peak" "$verdict"
done
exit $status
