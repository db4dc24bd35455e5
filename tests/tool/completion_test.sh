#!/usr/bin/env bash
# Completes bankwright-dump's command lines in bash as a user's shell would.
#   completion_test.sh plain FILE       sources the completion file itself
#   completion_test.sh installed BUILD  installs BUILD into a temporary prefix and lets
#                                       bash-completion find it there by the command's name
# Exits 77 (skipped) with the reason when bash-completion is not installed.
set -uo pipefail
export LC_ALL=C

mode=$1
where=$2
failed=0

# complete WORDS... : the replies for the last word, one per line, as bash would offer them.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p bankwright-dump 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    [ -n "$function" ] || { echo "no completion for bankwright-dump"; return; }
    "$function" bankwright-dump "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local want=$1
    shift
    local got
    got=$(complete_line "$@" | paste -sd ' ')
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$*' completes to '$got', not '$want'"
        failed=1
    fi
}

case $mode in
    plain)
        # shellcheck source=/dev/null
        source "$where"
        ;;
    installed)
        loader=/usr/share/bash-completion/bash_completion
        if [ ! -r "$loader" ]; then
            echo "bash-completion is not installed ($loader missing)"
            exit 77
        fi
        prefix=$(mktemp -d)
        trap 'rm -rf "$prefix"' EXIT
        cmake --install "$where" --prefix "$prefix" >/dev/null || exit 1
        [ -f "$prefix/share/bash-completion/completions/bankwright-dump" ] || {
            echo "FAIL: not installed as share/bash-completion/completions/bankwright-dump"
            exit 1
        }
        # bash-completion looks in XDG_DATA_DIRS first; nothing of the user's own is read.
        export XDG_DATA_DIRS=$prefix/share BASH_COMPLETION_USER_DIR=$prefix/none
        # shellcheck source=/dev/null
        source "$loader"
        __load_completion bankwright-dump || { echo "FAIL: bash-completion did not load it"; exit 1; }
        ;;
    *)
        echo "usage: completion_test.sh plain FILE | installed BUILD" >&2
        exit 2
        ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work" ${prefix:+"$prefix"}' EXIT
cd "$work" || exit 1
mkdir sets
touch sets/a.syx sets/b.d50 'sets/with space.syx' list

expect '--help --version check compose convert diff dups extract names rename split' bankwright-dump ''
expect 'check compose convert' bankwright-dump c
expect '--help --version' bankwright-dump --
expect '--all-sets --files0-from= --help --null --recursive --verbose' bankwright-dump check --
expect '--exact' bankwright-dump dups --e
expect '--near=' bankwright-dump dups --ne
expect '--moved' bankwright-dump diff --m
expect '--device-id= --help --patch --patches-only -h -p' bankwright-dump convert -
expect '--files0-from=' bankwright-dump names --f
expect '--printout' bankwright-dump names -r --p
expect 'sets/a.syx sets/b.d50 sets/with space.syx' bankwright-dump names sets/
expect 'list' bankwright-dump dups --files0-from l
expect 'list' bankwright-dump dups --files0-from = l
expect 'list sets' bankwright-dump dups --files0-from =
expect '--files0-from=list' bankwright-dump dups --files0-from=l
expect '3-1 3-2 3-3 3-4 3-5 3-6 3-7 3-8' bankwright-dump extract sets/a.syx 3-
expect 'sets' bankwright-dump extract sets/a.syx 3-3 se
expect 'sets/a.syx' bankwright-dump convert -p sets/a
expect '2-1 2-2 2-3 2-4 2-5 2-6 2-7 2-8' bankwright-dump rename -o out.syx sets/a.syx 2-
expect '2-1 2-2 2-3 2-4 2-5 2-6 2-7 2-8' bankwright-dump rename --device-id 05 sets/a.syx 2-
expect '--device-id= --help --patches -h' bankwright-dump split -
expect 'sets' bankwright-dump split sets/a.syx ''
expect 'sets/a.syx' bankwright-dump compose --base = sets/a
expect '--base=' bankwright-dump compose --b
expect '' bankwright-dump frobnicate --

exit $failed
