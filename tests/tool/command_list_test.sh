#!/usr/bin/env bash
# Ties the commands and options that bankwright-dump's help lists to the bash completion and the
# manual page: each command is completed and has a synopsis line and an entry in the page; each
# option of a command is completed after it and described in its entry or among the options.
#   command_list_test.sh PROGRAM COMPLETION MANPAGE
set -uo pipefail
export LC_ALL=C

program=$1
completion=$2
manpage=$3
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# shellcheck source=/dev/null
source "$completion"

# The replies for the last word, one per line, as completion_test.sh asks for them.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _bankwright_dump bankwright-dump "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}

# A name as the page writes it: each hyphen \-.
roff() { printf '%s' "${1//-/\\-}"; }

# The page's section NAME, from its .SH line to the next.
section() { awk -v name="$1" '/^\.SH/ { on = ($2 == name) ; next } on' "$manpage"; }

# The entry of command $1 among the commands: from its .TP to the next.
command_entry() {
    section COMMANDS | awk -v name="$1" '
        /^\.TP/ { tp = 1; on = 0; next }
        tp { tp = 0; on = ($1 == ".B" || $1 == ".BR") && $2 == name }
        on'
}

# The commands: the first word of each entry of the help's "Commands:" list.
mapfile -t commands < <("$program" --help |
    awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }')
[ ${#commands[@]} -gt 0 ] || fail "no commands read from '$program --help'"

offered=$(complete_line bankwright-dump '')
synopsis=$(section SYNOPSIS)
for command in "${commands[@]}"; do
    grep -qx -- "$command" <<<"$offered" || fail "completion does not offer the command $command"
    grep -Eq "^\.BR? \"?bankwright-dump $command( |\"|\$)" <<<"$synopsis" ||
        fail "the manual page has no synopsis line for $command"
    entry=$(command_entry "$command")
    [ -n "$entry" ] || fail "the manual page has no entry for $command under COMMANDS"

    options=$(complete_line bankwright-dump "$command" -)
    # Each option line: "  -x, --name=ARG  help" or "  --name  help"; "none" for no short name.
    while read -r short long; do
        grep -Eqx -- "$long=?" <<<"$options" ||
            fail "completion does not offer $long after $command"
        described=$( (printf '%s\n' "$entry"; section OPTIONS) | grep -cF -- "$(roff "$long")")
        [ "$described" -gt 0 ] || fail "the manual page does not describe $long of $command"
        if [ "$short" != none ]; then
            grep -qx -- "$short" <<<"$options" ||
                fail "completion does not offer $short after $command"
        fi
    done < <("$program" "$command" --help |
        sed -nE 's/^  (-[A-Za-z]), (--[a-z0-9-]+).*/\1 \2/p; s/^  (--[a-z0-9-]+).*/none \1/p')
done

exit $failed
