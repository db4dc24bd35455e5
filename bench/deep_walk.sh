#!/usr/bin/env bash
# Times bankwright-dump check -r over one set file at the bottom of a chain of one-letter folders,
# against find -print0 | xargs -0 cat of the same file, in the same rounds; the figure that counts
# is the median of the ratio in each round. Goal: at most 1x at 2,000 deep (the walk opens each
# folder relative to the one above, so its cost grows with the depth, not with its square).
# Usage: bench/deep_walk.sh [BUILD_DIR] [DEPTH] [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
depth=${2:-2000}
rounds=${3:-11}
tool="$build/src/tool/bankwright-dump"
make="$build/bench/make_dump_collection"
need_built deep_walk.sh "$tool" "$make"

dir=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$dir" "$results"' EXIT
"$make" "$dir/sets" 1
set -- "$dir"/sets/*.syx
# Made by relative steps: the chain's path is longer than a path given whole may be.
(
    cd "$dir"
    mkdir c && cd c
    for ((i = 0; i < depth; i++)); do mkdir d && cd d; done
    cp -p "$1" x.syx  # keeps its time a minute back: a load waits for a file just written
)

time_us() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    case $1 in
        find) (cd "$dir" && find c -type f -print0 | xargs -0 cat >/dev/null) ;;
        check) (cd "$dir" && "$tool" check -r c >/dev/null) ;;
    esac
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}

time_us find >/dev/null
time_us check >/dev/null
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then a=$(time_us find); b=$(time_us check); else b=$(time_us check); a=$(time_us find); fi
    echo "$a $b" >>"$results"
done
find_ms=$(awk '{ print $1 / 1000 }' "$results" | median)
check_ms=$(awk '{ print $2 / 1000 }' "$results" | median)
ratio=$(awk '{ print $2 / $1 }' "$results" | median)
printf '%s deep, %s rounds: find | xargs cat %.1f ms, check -r %.1f ms, %.2fx\n' \
    "$depth" "$rounds" "$find_ms" "$check_ms" "$ratio"
awk -v r="$ratio" 'BEGIN { exit !(r > 1) }' && { echo "over the goal of 1x"; exit 1; }
exit 0
