# shellcheck shell=bash
# Sourced by the benchmark scripts of bankwright-dump: what each of them would otherwise repeat.

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# need_built SCRIPT EXE...: exits with status 1 and says so when an executable is not built.
need_built() {
    local script=$1 exe
    shift
    for exe in "$@"; do
        [ -x "$exe" ] || {
            echo "$script: $exe is not built (BUILD_DIR must be a tree with the benchmarks: see the README)" >&2
            exit 1
        }
    done
}
