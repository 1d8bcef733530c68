# bash completion for tavo-cli                               -*- shell-script -*-
#
# Commands, options, page numbers, port numbers, and for --device the serial
# devices present. The options come from the program's own --help, so a new
# option completes without a change here.

# Where the serial devices are looked for.
_tavo_cli_dev=/dev

# The long options --help lists, and those of them that take a value ("--port <n>").
_tavo_cli_options()
{
    "$1" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
_tavo_cli_value_options()
{
    "$1" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]* <' | cut -d' ' -f1 | sort -u
}

_tavo_cli_devices()
{
    local cur=$1 found=() device
    for device in "$_tavo_cli_dev"/serial/by-id/* "$_tavo_cli_dev"/ttyUSB* "$_tavo_cli_dev"/ttyACM*; do
        [[ -e $device ]] && found+=("$device")
    done
    mapfile -t COMPREPLY < <(compgen -W "${found[*]}" -- "$cur")
    if ((${#COMPREPLY[@]} == 0)); then # some other device, typed as a path
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

_tavo_cli()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=''
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
        --port)
            mapfile -t COMPREPLY < <(compgen -W "$(seq 1 50)" -- "$cur")
            return
            ;;
        --device)
            _tavo_cli_devices "$cur"
            return
            ;;
        --settings | --log-file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    local takes_value
    takes_value=" $(_tavo_cli_value_options "$program" | tr '\n' ' ') "
    [[ $takes_value == *" $prev "* ]] && return # a value nothing can guess: a password, a count
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tavo_cli_options "$program")" -- "$cur")
        return
    fi

    # The command is the first word that is neither an option nor its value.
    local i word command='' arguments=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $takes_value == *" $word "* ]]; then
            i=$((i + 1))
        elif [[ $word != -* && -z $command ]]; then
            command=$word
        elif [[ $word != -* ]]; then
            arguments=$((arguments + 1))
        fi
    done
    local words=''
    if [[ -z $command ]]; then
        words="ports version read write lock watch"
    elif ((arguments == 0)); then
        case $command in
            read) words="01 02 03 08 09 10 11 12" ;;
            write | lock) words="01 02 08 09 10 11 12" ;;
        esac
    fi
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _tavo_cli tavo-cli
