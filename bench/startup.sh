#!/usr/bin/env bash
# Times the program's start-up against a plain window with the same widgets and no program logic
# (startup_plain: the same menus and items, eight captions and lists of eight entries in the
# same fonts, the bold status line and the hidden progress bar), as whole processes on Qt's
# offscreen platform, each ended after its window's first painted frame. The goal: the program
# at most 1.05 times the plain window. Single runs scatter widely with the machine's load, so
# the windows run in alternated rounds and the figure that counts is the median of the ratios
# within a round. The empty window with a menu bar and the one-label window show beside it
# what any window, and any window with text, pays.
# With --instructions it counts each one's instructions under callgrind instead, a figure that does
# not move with the load and shows where a change went.
# Usage: bench/startup.sh [--instructions] [BUILD_DIR] [ROUNDS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
instructions=false
if [ "${1:-}" = --instructions ]; then
    instructions=true
    shift
fi
build=${1:-$root/build}
pairs=${2:-100}
bench="$build/bench"
names=(empty "one label" plain program)
exes=(startup_empty startup_text startup_plain startup_program)
for exe in "${exes[@]}"; do
    [ -x "$bench/$exe" ] || { echo "startup.sh: $bench/$exe is not built" >&2; exit 1; }
done
[[ $pairs =~ ^[1-9][0-9]*$ ]] || { echo "startup.sh: ROUNDS must be a positive number" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8

if $instructions; then
    command -v valgrind >/dev/null || { echo "startup.sh: valgrind is not installed" >&2; exit 1; }
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    for k in "${!exes[@]}"; do
        valgrind --tool=callgrind --callgrind-out-file="$out/$k" "$bench/${exes[$k]}" 2>"$out/log" >/dev/null ||
            { cat "$out/log" >&2; exit 1; }
        ir=$(awk '/^summary:/ { print $2 }' "$out/$k")
        printf '  %-10s %12d instructions\n' "${names[$k]}" "$ir"
    done
    exit 0
fi

# Wall time of one run in microseconds, without forking a clock.
run_us() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$bench/$1" >/dev/null 2>&1 || { echo "startup.sh: $1 failed" >&2; exit 1; }
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}

for _ in 1 2 3 4 5; do
    for exe in "${exes[@]}"; do run_us "$exe" >/dev/null; done
done

# One line a round: the times in the order of exes, run in an order that turns each round so
# none always runs first.
count=${#exes[@]}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i < pairs; i++)); do
    declare -A t=()
    for ((k = 0; k < count; k++)); do
        j=$(((i + k) % count))
        t[$j]=$(run_us "${exes[$j]}")
    done
    line=
    for ((k = 0; k < count; k++)); do line+="${line:+ }${t[$k]}"; done
    echo "$line" >>"$results"
    unset t
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v c="$1" '{ print $c / 1000 }' "$results" | median; }
# ratio C BASE: the median over the rounds of column C over column BASE.
ratio() { awk -v c="$1" -v b="$2" '{ print $c / $b }' "$results" | median; }

printf 'startup.sh: %d alternated rounds on the offscreen platform\n' "$pairs"
for ((c = 1; c <= count; c++)); do
    printf '  %-10s median %6.1f ms\n' "${names[$((c - 1))]}" "$(ms "$c")"
done
printf '  one label / empty: median ratio %.3f\n' "$(ratio 2 1)"
printf '  plain / empty:     median ratio %.3f\n' "$(ratio 3 1)"
printf '  program / empty:   median ratio %.3f\n' "$(ratio 4 1)"
printf '  program / plain:   median ratio %.3f (goal at most 1.05)\n' "$(ratio 4 3)"
