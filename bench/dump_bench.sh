#!/usr/bin/env bash
# Times bankwright-dump's check, names and dups over a folder of set files, their names given with
# --files0-from=- as find -print0 gives them, against cat of the same files to /dev/null, in the
# same run: rounds alternate the four, so each sees the same cache and load, and the figure that
# counts is the median of each one's ratio to cat in its round. Then the peak memory of dups over
# all those patches, with GNU time.
# Goals: each at most 1.5x cat; dups at most 64 MB.
# Usage: bench/dump_bench.sh [BUILD_DIR] [FILES] [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=${1:-$root/build}
files=${2:-10000}
rounds=${3:-21}
tool="$build/src/tool/bankwright-dump"
make="$build/bench/make_dump_collection"
need_built dump_bench.sh "$tool" "$make"

dir=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$dir" "$results"' EXIT
"$make" "$dir/sets" "$files"
set -- "$dir"/sets/*.syx
[ "$#" -eq "$files" ] || { echo "dump_bench.sh: collection not made" >&2; exit 1; }

names=(cat check names dups)
# Wall time of one run in microseconds, without forking a clock.
time_us() {
    local what=$1 start end
    shift
    start=${EPOCHREALTIME/[.,]/}
    case $what in
        cat) cat "$@" >/dev/null ;;
        *) printf '%s\0' "$@" | "$tool" "$what" --files0-from=- >/dev/null ;;
    esac
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}

for what in "${names[@]}"; do time_us "$what" "$@" >/dev/null; done  # warm the cache
for ((i = 0; i < rounds; i++)); do
    for k in 0 1 2 3; do
        what=${names[$(((k + i) % 4))]}
        declare "t_$what=$(time_us "$what" "$@")"
    done
    echo "$t_cat $t_check $t_names $t_dups" >>"$results"
done

cat_ms=$(awk '{ print $1 / 1000 }' "$results" | median)
printf '%s set files, %s rounds; median times and median ratio to cat in the same round\n' "$files" "$rounds"
printf '  %-6s %8.1f ms\n' cat "$cat_ms"
status=0
for k in 1 2 3; do
    col=$((k + 1))
    ms=$(awk -v c="$col" '{ print $c / 1000 }' "$results" | median)
    ratio=$(awk -v c="$col" '{ print $c / $1 }' "$results" | median)
    verdict=ok
    if awk -v r="$ratio" 'BEGIN { exit !(r > 1.5) }'; then
        verdict="over the goal of 1.5x"
        status=1
    fi
    printf '  %-6s %8.1f ms  %5.2fx cat  %s\n' "${names[$k]}" "$ms" "$ratio" "$verdict"
done

# Peak resident memory of dups over the collection's patches (64 a file).
if [ -x /usr/bin/time ]; then
    printf '%s\0' "$@" >"$dir/list"
    /usr/bin/time -f '%M' -o "$dir/peak" "$tool" dups --files0-from="$dir/list" >/dev/null
    peak_kb=$(tail -n 1 "$dir/peak")
    verdict=ok
    if [ "$peak_kb" -gt $((64 * 1024)) ]; then
        verdict="over the goal of 64 MB"
        status=1
    fi
    printf '  dups peak memory over %s patches: %.1f MB  %s\n' "$((files * 64))" \
        "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" "$verdict"
else
    echo "  dups peak memory: not measured (GNU time, /usr/bin/time, is not installed)"
fi
exit $status
