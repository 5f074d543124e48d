#!/usr/bin/env bash
# Prints, sorted and one per line, what bash completion offers for a command
# line typed up to its end, as bash would split it into words.
# Usage: complete_bash.sh COMPLETION_FILE "command line"
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
spaced=${COMP_LINE//=/ = }  # bash breaks words at "=" as well
read -ra COMP_WORDS <<<"$spaced"
[[ $spaced == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort -u
