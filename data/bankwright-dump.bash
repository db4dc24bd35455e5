# Bash completion for bankwright-dump: its commands, each command's options, files elsewhere, and
# the places 1-1 to 8-8 for extract and rename. Needs nothing but bash; bash-completion loads it
# on demand.

_bankwright_dump() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The command is the first word after the program's name; operands are counted after it.
    local i word command= operands=0 options=yes
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $command ]]; then
            [[ $word == -* ]] || command=$word
            continue
        fi
        if [[ $options == yes && $word == -- ]]; then
            options=
        elif [[ $options == yes && ($word == --files0-from || $word == =) ]]; then
            :
        elif [[ $options == yes && $word == -?* ]]; then
            :
        elif [[ ! ${COMP_WORDS[i - 1]} =~ ^(--files0-from|=|-o|--output|--base|--from-file|--device-id)$ ]]; then
            operands=$((operands + 1))
        fi
    done

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'names check convert extract compose rename split dups diff --help --version' -- "$cur")
        return 0
    fi

    local opts
    case $command in
        names) opts='--printout -a --all-sets -z --null -r --recursive --files0-from= -h --help' ;;
        check) opts='-v --verbose -a --all-sets -z --null -r --recursive --files0-from= -h --help' ;;
        convert) opts='-p --patch --patches-only --device-id= -h --help' ;;
        extract) opts='--device-id= -h --help' ;;
        compose) opts='--base= --patches-only --from-file= --device-id= -h --help' ;;
        rename) opts='-o --output= --device-id= -h --help' ;;
        split) opts='--patches --device-id= -h --help' ;;
        dups) opts='--exact --near= -a --all-sets -z --null -r --recursive --files0-from= -h --help' ;;
        diff) opts='-v --verbose --moved -z --null -h --help' ;;
        *) return 0 ;;
    esac

    # --files0-from F, --files0-from=F (which bash splits at the =) or the = alone: a file.
    if [[ $cur == = && $prev == --files0-from ]]; then
        cur=
    elif [[ $prev == --files0-from || ($prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --files0-from) ]]; then
        :
    elif [[ $cur == --files0-from=* ]]; then
        # A shell whose COMP_WORDBREAKS lacks the = hands the option and the file over whole.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -P --files0-from= -f -- "${cur#--files0-from=}")
        return 0
    elif [[ $options == yes && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opts" -- "$cur")
        if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return 0
    elif [[ $command == split && $operands -eq 1 ]]; then
        # The folder split writes to.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
    elif [[ ($command == extract || $command == rename) && $operands -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W '1-1 1-2 1-3 1-4 1-5 1-6 1-7 1-8 2-1 2-2 2-3 2-4 2-5 2-6 2-7 2-8 3-1 3-2 3-3 3-4 3-5 3-6 3-7 3-8 4-1 4-2 4-3 4-4 4-5 4-6 4-7 4-8 5-1 5-2 5-3 5-4 5-5 5-6 5-7 5-8 6-1 6-2 6-3 6-4 6-5 6-6 6-7 6-8 7-1 7-2 7-3 7-4 7-5 7-6 7-7 7-8 8-1 8-2 8-3 8-4 8-5 8-6 8-7 8-8' -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return 0
}

complete -F _bankwright_dump bankwright-dump
