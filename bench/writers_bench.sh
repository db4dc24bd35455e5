#!/usr/bin/env bash
# Times bankwright-dump's compose and rename of one set against convert of the same set, in the
# same run: rounds alternate the commands, each timed over a batch of runs so that one run's
# start-up noise does not decide, and the figure that counts is the median of each one's ratio to
# convert in its round.
#   compose        the 64 slots given bank by bank from the set
#   compose-base   --base=SET and one patch from another set
#   rename         -o OUT
#   rename-inplace the set file rewritten in place
# Goal: each at most 2x convert.
# Usage: bench/writers_bench.sh [BUILD_DIR] [RUNS_A_BATCH] [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=${1:-$root/build}
batch=${2:-50}
rounds=${3:-15}
tool="$build/src/tool/bankwright-dump"
make="$build/bench/make_dump_collection"
need_built writers_bench.sh "$tool" "$make"

dir=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$dir" "$results"' EXIT
"$make" "$dir/sets" 2
set -- "$dir"/sets/*.syx
[ "$#" -eq 2 ] || { echo "writers_bench.sh: sets not made" >&2; exit 1; }
set_a=$1
set_b=$2
# Each in-place run rewrites a file of its own, since a load waits for a file written less than
# half a second before it; they are set a minute back again before each batch, untimed.
for ((i = 0; i < batch; i++)); do cp -p "$set_a" "$dir/inplace$i.syx"; done
banks=()
for b in 1 2 3 4 5 6 7 8; do banks+=("$b=$set_a:$b"); done

names=(convert compose compose-base rename rename-inplace)
one() {
    case $1 in
        convert) "$tool" convert "$set_a" "$dir/out.syx" ;;
        compose) "$tool" compose "$dir/out.syx" "${banks[@]}" ;;
        compose-base) "$tool" compose --base="$set_a" "$dir/out.syx" "3-4=$set_b:5-6" ;;
        rename) "$tool" rename -o "$dir/out.syx" "$set_a" 3-4 'Glass Mist' ;;
        rename-inplace) "$tool" rename "$dir/inplace$2.syx" 3-4 'Glass Mist' ;;
    esac
}
# Wall time of a batch in microseconds, without forking a clock.
time_us() {
    local start end i
    touch -d '1 minute ago' "$dir"/inplace*.syx
    start=${EPOCHREALTIME/[.,]/}
    for ((i = 0; i < batch; i++)); do one "$1" "$i"; done
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}

for what in "${names[@]}"; do
    one "$what" 0 || { echo "writers_bench.sh: $what failed" >&2; exit 1; }
done
count=${#names[@]}
for ((i = 0; i < rounds; i++)); do
    line=()
    for ((k = 0; k < count; k++)); do
        what=$(((k + i) % count))
        line[what]=$(time_us "${names[what]}")
    done
    echo "${line[*]}" >>"$results"
done

printf 'one set, %s rounds of %s runs; median time a run and median ratio to convert in the same round\n' \
    "$rounds" "$batch"
convert_ms=$(awk -v n="$batch" '{ print $1 / 1000 / n }' "$results" | median)
printf '  %-14s %7.2f ms\n' convert "$convert_ms"
status=0
for ((k = 1; k < count; k++)); do
    col=$((k + 1))
    ms=$(awk -v c="$col" -v n="$batch" '{ print $c / 1000 / n }' "$results" | median)
    ratio=$(awk -v c="$col" '{ print $c / $1 }' "$results" | median)
    verdict=ok
    if awk -v r="$ratio" 'BEGIN { exit !(r > 2) }'; then
        verdict="over the goal of 2x"
        status=1
    fi
    printf '  %-14s %7.2f ms  %5.2fx convert  %s\n' "${names[k]}" "$ms" "$ratio" "$verdict"
done
exit $status
