# bash completion for t6ctl. Field names and aliases come from "t6ctl fields", so that they are
# never out of step with the program.

_t6ctl_fields() {
  "$1" fields 2>/dev/null | awk 'NR > 1 { print $1; print $2 }'
}

# The command word on the line, or nothing when none is typed yet.
_t6ctl_command() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --device | --timeout) ((i++)) ;;
      -*) ;;
      *) echo "${COMP_WORDS[i]}"; return ;;
    esac
  done
}

_t6ctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="info fields get set save apply mix charge play battery flash check-update update watch help"
  local options="--device --timeout --trace --help --version --json --english --yes --force"
  COMPREPLY=()
  case $prev in
    --device) mapfile -t COMPREPLY < <(compgen -W "$(ls /dev/hidraw* 2>/dev/null) unix:" -- "$cur"); return ;;
    --timeout) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  local command
  command=$(_t6ctl_command)
  case $command in
    "" | help) mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
    get) mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_fields "${COMP_WORDS[0]}")" -- "$cur") ;;
    set)
      [[ $prev == = ]] && return
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -S = -W "$(_t6ctl_fields "${COMP_WORDS[0]}")" -- "$cur")
      ;;
    mix | charge) mapfile -t COMPREPLY < <(compgen -W "on off" -- "$cur") ;;
    flash | apply | save) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
  esac
}

complete -F _t6ctl t6ctl
