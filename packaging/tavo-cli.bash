# bash completion for tavo-cli                               -*- shell-script -*-
#
# Commands, options, page numbers, port numbers, files, and for --device the
# serial devices present. The commands and the options come from the
# program's own --help, so a new one completes without a change here.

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

# The commands --help lists under "Commands:", each with the first argument
# its synopsis names, in capitals ("read PAGE", "restore FILE", "ports"); the
# words after a synopsis are what the command does.
_tavo_cli_commands()
{
    "$1" --help 2>/dev/null |
        awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1, ($2 ~ /^[A-Z]+$/ ? $2 : "") }'
}

# The word as the shell will read it, quotes and backslashes taken away and
# nothing expanded: what is typed is compared with the names as they are.
_tavo_cli_dequote()
{
    local word=$1 plain='' quote='' c i
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $c == "$quote" ]]; then
            quote=''
        elif [[ $quote == "'" ]]; then
            plain+=$c
        elif [[ $c == \\ && (-z $quote || ${word:i+1:1} == [\$\`\"\\]) ]]; then
            i=$((i + 1))
            plain+=${word:i:1}
        elif [[ -z $quote && ($c == "'" || $c == '"') ]]; then
            quote=$c
        else
            plain+=$c
        fi
    done
    printf '%s' "$plain"
}

# Files, as readline completes them: the names are left to it to quote, and
# what is typed is matched with its quotes taken away, so a name that holds a
# blank or a quote completes when typed in quotes or with backslashes too.
_tavo_cli_files()
{
    local cur
    cur=$(_tavo_cli_dequote "$1")
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

# A device's name is never given to compgen -W, which would expand it: a name
# holding $(...) would run it, and a blank or a quote would split or join names.
# The names are matched here and left to readline to quote, as file names are.
_tavo_cli_devices()
{
    local cur device
    cur=$(_tavo_cli_dequote "$1")
    COMPREPLY=()
    compopt -o filenames 2>/dev/null
    for device in "$_tavo_cli_dev"/serial/by-id/* "$_tavo_cli_dev"/ttyUSB* "$_tavo_cli_dev"/ttyACM*; do
        [[ -e $device && $device == "$cur"* ]] && COMPREPLY+=("$device")
    done
    if ((${#COMPREPLY[@]} == 0)); then # some other device, typed as a path
        _tavo_cli_files "$1"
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
        --settings | --log-file | --output | --values | --results | --password-file)
            _tavo_cli_files "$cur"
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
    local commands words=''
    commands=$(_tavo_cli_commands "$program")
    if [[ -z $command ]]; then
        words=$(cut -d' ' -f1 <<<"$commands")
    elif ((arguments == 0)); then
        case $command in
            read) words="01 02 03 08 09 10 11 12" ;;
            write | lock | batch) words="01 02 08 09 10 11 12" ;;
            pool) words="init status export settle" ;;
            *)
                if grep -qxF -- "$command FILE" <<<"$commands"; then
                    _tavo_cli_files "$cur"
                    return
                fi
                ;;
        esac
    fi
    mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -F _tavo_cli tavo-cli
