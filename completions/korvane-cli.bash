# bash completion for korvane-cli
# Options complete from the lists below (keep them in step with the program's
# options); inputs complete to PVA recordings (*.pva, *.pav) and folders.

_korvane_cli() {
  local cur prev words cword split
  _init_completion -s || return

  # Options that take a value, and what the value is.
  case $prev in
    -o | --output)
      _filedir
      return
      ;;
    -d | --output-dir)
      _filedir -d
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "mkv mp4 ts dvd" -- "$cur")
      return
      ;;
    --dvd-chapters)
      mapfile -t COMPREPLY < <(compgen -W "5 10 15 0" -- "$cur")
      return
      ;;
    --edl)
      _filedir edl
      return
      ;;
    --keep | --remove)
      return
      ;;
    -j | --jobs)
      mapfile -t COMPREPLY < <(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur")
      return
      ;;
  esac
  $split && return

  local options="-o --output= -d --output-dir= -j --jobs= -n --no-clobber -q --quiet -v --verbose --m2v --format= --dvd-chapters= --no-faststart --demux --repair --no-repair --keep= --remove= --edl= --info --json --keyframes -h --help --version --"
  local word
  for word in "${words[@]:1:cword-1}"; do
    if [[ $word == -- ]]; then  # after "--" every word is an input
      _filedir '@(pva|pav)'
      return
    fi
  done

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
  else
    _filedir '@(pva|pav)'
  fi
} &&
  complete -F _korvane_cli korvane-cli
