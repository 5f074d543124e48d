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
# Tab completes, then marks the end of the completion; nothing more is typed
# before the mark has come, so the completion never sees keys waiting.
zpty -w shell 'complete-and-mark() { zle complete-word; print -r -- "<complete""d>" >/dev/tty }'
zpty -w shell "zle -N complete-and-mark; zstyle ':completion:*' menu no; bindkey -e; bindkey '^I' complete-and-mark"
zpty -w shell "print -r -- '<rea''dy>'"
zpty -r shell line '*<ready>*'
for typed in "${@:2}"; do
  zpty -n -w shell "$typed"$'\t'
  local -a hits=()
  while zpty -r shell line; do
    [[ $line == *'<hit>'* ]] && hits+=("${${line#*<hit>}%%$'\r'*}")
    [[ $line == *'<completed>'* ]] && break
  done
  zpty -n -w shell $'\C-u'  # clears the line
  print -r -- "<$typed>"
  (( $#hits )) && print -r -l -- ${(ou)hits}
done
zpty -d shell
