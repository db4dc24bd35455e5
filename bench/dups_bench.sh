#!/usr/bin/env bash
# Times bankwright-dump dups --near=4 against exact dups over a collection of varied set files
# (unrelated sounds, some exact and some near copies), their names given with --files0-from,
# rounds alternating the two so that each sees the same cache and load, the figure being the
# median ratio in the same round; then the peak memory of near=4 over those files and of exact
# dups over MANY files, with GNU time; then diff of two sets against convert of one, as rounds
# of 50 runs each.
# Goals: near=4 at most 3x exact; each peak at most 128 MB; diff at most 2x convert.
# Usage: bench/dups_bench.sh [BUILD_DIR] [FILES] [ROUNDS] [MANY]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=${1:-$root/build}
files=${2:-10000}
rounds=${3:-11}
many=${4:-100000}
tool="$build/src/tool/bankwright-dump"
make="$build/bench/make_dump_collection"
need_built dups_bench.sh "$tool" "$make"
[ -x /usr/bin/time ] || { echo "dups_bench.sh: needs GNU time (/usr/bin/time)" >&2; exit 1; }

dir=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$dir" "$results"' EXIT
"$make" "$dir/sets" "$files" varied
find "$dir/sets" -name '*.syx' -print0 >"$dir/list"

time_us() { # wall time of one run in microseconds
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}
status=0
verdict() { # RATIO_OR_VALUE LIMIT TEXT
    if awk -v r="$1" -v l="$2" 'BEGIN { exit !(r > l) }'; then
        status=1
        echo "over the goal of $3"
    else
        echo ok
    fi
}

exact=("$tool" dups --files0-from="$dir/list")
near=("$tool" dups --near=4 --files0-from="$dir/list")
time_us "${exact[@]}" >/dev/null  # warm the cache
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then
        n=$(time_us "${near[@]}")
        e=$(time_us "${exact[@]}")
    else
        e=$(time_us "${exact[@]}")
        n=$(time_us "${near[@]}")
    fi
    echo "$e $n" >>"$results"
done
exact_ms=$(awk '{ print $1 / 1000 }' "$results" | median)
near_ms=$(awk '{ print $2 / 1000 }' "$results" | median)
ratio=$(awk '{ print $2 / $1 }' "$results" | median)
printf '%s varied set files, %s rounds; median times and median ratio in the same round\n' "$files" "$rounds"
printf '  dups          %8.1f ms\n' "$exact_ms"
printf '  dups --near=4 %8.1f ms  %5.2fx exact  %s\n' "$near_ms" "$ratio" "$(verdict "$ratio" 3 3x)"

peak_mb() { # the peak resident memory of one run, in MB
    /usr/bin/time -f '%M' -o "$dir/peak" "$@" >/dev/null
    awk '{ printf "%.1f", $1 * 1024 / 1e6 }' <(tail -n 1 "$dir/peak")
}
peak=$(peak_mb "${near[@]}")
printf '  peak memory, dups --near=4 over %s sets: %s MB  %s\n' "$files" "$peak" "$(verdict "$peak" 128 "128 MB")"

rm -rf "$dir/sets"
"$make" "$dir/many" "$many" varied
find "$dir/many" -name '*.syx' -print0 >"$dir/list"
peak=$(peak_mb "${exact[@]}")
printf '  peak memory, dups over %s sets: %s MB  %s\n' "$many" "$peak" "$(verdict "$peak" 128 "128 MB")"

# diff of two different sets, with and without -v, against convert of one.
a=$dir/many/set0001.syx
b=$dir/many/set0002.syx
runs() { # 50 runs of the command, in microseconds
    local start end k
    start=${EPOCHREALTIME/[.,]/}
    for ((k = 0; k < 50; k++)); do "$@" >/dev/null || [ $? -eq 1 ]; done
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}
: >"$results"
for ((i = 0; i < rounds; i++)); do
    echo "$(runs "$tool" convert "$a" "$dir/out.syx") $(runs "$tool" diff "$a" "$b") $(runs "$tool" diff -v "$a" "$b")" >>"$results"
done
for col in 2 3; do
    ratio=$(awk -v c="$col" '{ print $c / $1 }' "$results" | median)
    what=$([ "$col" = 2 ] && echo "diff   " || echo "diff -v")
    printf '  %s of two sets  %5.2fx convert  %s\n' "$what" "$ratio" "$(verdict "$ratio" 2 2x)"
done
exit $status
