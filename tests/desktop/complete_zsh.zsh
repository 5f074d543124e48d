# Prints what zsh completion offers for command lines typed up to their end:
# an interactive zsh on a pseudo-terminal gets each line and a Tab, and every
# candidate handed to compadd is printed. For each line, a line "<line>" and
# then its candidates, sorted, one per line.
# Usage: zsh -f complete_zsh.zsh COMPLETION_DIR "command line"...
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell 'compadd() {
  local -a hits; builtin compadd -O hits "$@"
  (( $#hits )) && print -r -l -- "<hit>"${^hits} >/dev/tty
  builtin compadd "$@"
}'
zpty -w shell "zstyle ':completion:*' menu no; bindkey -e; bindkey '^I' complete-word"
zpty -w shell "print -r -- '<ready>'"
zpty -r shell line '*<ready>*'
local -i n=0
for typed in "${@:2}"; do
  # The line editor takes keys in order: Tab completes, Ctrl+U clears the line.
  # The end mark is printed as a join, so the echo of the command is not it.
  zpty -n -w shell "$typed"$'\t\C-u'
  zpty -w shell "print -r -- '<done' $((++n))'>'"
  local -a hits=()
  while zpty -r shell line; do
    [[ $line == *"<done $n>"* ]] && break
    [[ $line == *'<hit>'* ]] && hits+=("${${line#*<hit>}%%$'\r'*}")
  done
  print -r -- "<$typed>"
  (( $#hits )) && print -r -l -- ${(ou)hits}
done
zpty -d shell
